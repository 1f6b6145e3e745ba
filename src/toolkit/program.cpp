#include "program.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace toolkit {

void ProcessPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EndProgram() {
    std::fflush(nullptr);
    std::_Exit(0);
}

void GiveFocus(QWidget* control) {
    control->setFocus(Qt::OtherFocusReason);
}

void QueueTab(QWidget* control) {
    QCoreApplication::postEvent(control,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void ShowMessage(QWidget* owner, const QString& message, const QString& title) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace toolkit
