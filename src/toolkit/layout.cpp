/*
 * Gives controls their object names and pixel rectangles, and links them pairwise into a focus
 * chain.
 */
#include "layout.h"

#include "twips.h"

namespace toolkit {

void Place(QWidget* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(TwipsRect(left, top, width, height));
}

void SetTabOrder(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* control : order) {
        // The first control has none before it; {a, b, c} makes the links a-b and b-c.
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, control);
        }
        previous = control;
    }
}

}  // namespace toolkit
