/*
 * Calls the window's Adopt once the base's members are set, and Abandon before they are destroyed.
 */
#include "control.h"

#include "window.h"

namespace toolkit {

Control::Control(Window& window, const Place& place, NativeControlPtr native)
    : window_(window), name_(place.name), place_(place), native_(std::move(native)) {
    window_.Adopt(*this);
}

Control::~Control() {
    window_.Abandon(*this);
}

}  // namespace toolkit
