#include "window.h"

#include "twips.h"

namespace toolkit {

Window::Window(const QString& caption, int clientWidthTwips, int clientHeightTwips) {
    setWindowTitle(caption);
    setFixedSize(TwipsToPixels(clientWidthTwips), TwipsToPixels(clientHeightTwips));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

void Window::Show() {
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
    show();
}

void Window::SetBusyPointer(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    if (busy) {
        for (QWidget* control : findChildren<QWidget*>()) {
            if (control->testAttribute(Qt::WA_SetCursor)) {
                ownPointers_.emplace_back(control, control->cursor());
                control->setCursor(Qt::WaitCursor);
            }
        }
        setCursor(Qt::WaitCursor);
        return;
    }
    for (const auto& [control, pointer] : ownPointers_) {
        if (control) {
            control->setCursor(pointer);
        }
    }
    ownPointers_.clear();
    unsetCursor();
}

void KeptFocus::Restore() {
    if (!had_ || window_.focusWidget() != displaced_ || !had_->isEnabled() ||
        !had_->isVisibleTo(&window_) || had_->focusPolicy() == Qt::NoFocus) {
        return;
    }
    had_->setFocus(Qt::OtherFocusReason);
}

}  // namespace toolkit
