/*
 * Builds a caption label that never takes the keyboard focus.
 */
#include "label.h"

namespace toolkit {

Label::Label(QWidget* parent, const QString& caption) : QLabel(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
}

}  // namespace toolkit
