#include "program.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include <memory>

#include "qt/native.h"

namespace toolkit {

struct Application::Native {
    explicit Native(char* programName) : argv{programName, nullptr}, application(argc, argv) {}
    // Qt keeps these for the life of the application.
    int argc = 1;
    char* argv[2];
    QApplication application;
};

void ProcessPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QueueTab(Control& control) {
    QCoreApplication::postEvent(qt::WidgetOf(control),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}

void ShowMessage(Window& owner, std::string_view message, std::string_view title) {
    QMessageBox box(QMessageBox::Warning, qt::FromUtf8(title), qt::FromUtf8(message),
                    QMessageBox::Ok, qt::WidgetOf(owner));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// The program takes nothing from its command line, so Qt is given the program name alone.
Application::Application(char* programName) {
    // A dump handles pending events after every byte, and Qt's own event loop does that in
    // less than half the time of GLib's.
    qputenv("QT_NO_GLIB", "1");
    native_ = std::make_unique<Native>(programName);
}

Application::~Application() = default;

int Application::Run() {
    return QApplication::exec();
}

}  // namespace toolkit
