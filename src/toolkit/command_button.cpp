#include "command_button.h"

namespace toolkit {

CommandButton::CommandButton(QWidget* parent, const QString& caption)
    : QPushButton(caption, parent) {
    setAutoDefault(false);
    setDefault(false);
}

}  // namespace toolkit
