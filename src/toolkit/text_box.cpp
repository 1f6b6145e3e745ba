/*
 * Makes a line edit that holds at most maxLength characters.
 */
#include "text_box.h"

namespace toolkit {

TextBox::TextBox(QWidget* parent, int maxLength) : QLineEdit(parent) {
    setMaxLength(maxLength);
}

}  // namespace toolkit
