/*
 * Gives the focus back only if it hasn't moved since Displaced().
 */
#include "kept_focus.h"

namespace view {

void KeptFocus::Restore() {
    // Null had_: nothing had focus at construction.
    if (had_ == nullptr || window_.FocusedControl() != displaced_ || !had_->IsEnabled() ||
        !had_->IsVisible()) {
        return;
    }
    had_->Focus();
}

}  // namespace view
