/*
 * Makes the window and passes it to the caller, who owns it.
 */
#include "startup.h"

namespace app {

std::unique_ptr<selection::frmProcessSelect> Start() {
    auto window = std::make_unique<selection::frmProcessSelect>();
    window->Show();
    return window;
}

}  // namespace app
