#pragma once

#include "control.h"
#include "window.h"

namespace view {

// Keeps the focus in a window across a stretch in which controls are disabled or hidden, which
// makes the toolkit move it on: the control that had it gets it back, unless the user has put
// it somewhere else meanwhile.
class KeptFocus {
public:
    explicit KeptFocus(const toolkit::Window& window)
        : window_(window), had_(window.FocusedControl()) {}
    // Marks where the focus went once the controls were disabled or hidden.
    void Displaced() { displaced_ = window_.FocusedControl(); }
    void Restore();

private:
    const toolkit::Window& window_;
    toolkit::Control* had_;
    toolkit::Control* displaced_ = nullptr;
};

}  // namespace view
