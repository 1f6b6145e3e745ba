/*
 * Holds the window logic that makes no system calls: the load handler run once, the busy state and
 * the order of the controls, each handed on to the native part.
 */
#include "window.h"

#include <algorithm>

#include "control.h"

namespace toolkit {

void Window::Show() {
    if (!loaded_) {
        // Set before the handler runs, so a Show() inside it does not run it again.
        loaded_ = true;
        if (load_) {
            load_();
        }
    }
    ShowNative();
}

void Window::SetBusyPointer(bool busy) {
    if (busy != busy_) {
        busy_ = busy;
        ApplyBusyPointer(busy);
    }
}

Control* Window::FocusedControl() const {
    const auto focused =
        std::find_if(controls_.begin(), controls_.end(), [](Control* c) { return c->HasFocus(); });
    return focused != controls_.end() ? *focused : nullptr;
}

void Window::ApplyTabOrder() {
    std::vector<Control*> order = controls_;
    // Stable, so equal indexes keep the order of creation.
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
        return a->place().tabIndex < b->place().tabIndex;
    });
    ApplyNativeTabOrder(order);
}

void Window::Abandon(Control& control) {
    std::erase(controls_, &control);
}

}  // namespace toolkit
