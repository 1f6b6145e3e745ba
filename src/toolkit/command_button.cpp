#include "command_button.h"

namespace toolkit {

CommandButton::CommandButton(QWidget* parent, const QString& caption)
    : QPushButton(caption, parent) {
    // Enter presses a focused button as Space does, yet no button is the window's default.
    setAutoDefault(true);
    setDefault(false);
}

}  // namespace toolkit
