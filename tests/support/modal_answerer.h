#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace testsupport {

struct SeenMessage {
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool ownerVisible;  // whether the window that owns the box was on screen
};

// Answers every modal message box that comes up while it lives, with a real click on its OK
// button, and keeps what each one showed.
class ModalAnswerer final : public QObject {
public:
    ModalAnswerer();
    std::vector<SeenMessage> seen;

private:
    void AnswerOpenBox();
    QTimer poll_;
};

}  // namespace testsupport
