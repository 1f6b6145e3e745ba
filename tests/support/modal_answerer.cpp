/*
 * Polls every 5 ms for an active modal message box, records what it shows and then closes it. The
 * timer also fires inside the box's own event loop, so a caller blocked there gets its answer.
 */
#include "modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

namespace testsupport {

ModalAnswerer::ModalAnswerer() {
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, &ModalAnswerer::AnswerOpenBox);
    poll_.start();
}

void ModalAnswerer::AnswerOpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    const QWidget* owner = box->parentWidget();
    // Recorded before the click, since its opener may destroy the box once it closes.
    seen.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                    owner != nullptr && owner->isVisible()});
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (ok != nullptr) {
        QTest::mouseClick(ok, Qt::LeftButton);
    } else {
        box->reject();
    }
}

}  // namespace testsupport
