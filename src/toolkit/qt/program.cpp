#include "program.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "backend.h"
#include "qt/clipboard_manager.h"
#include "qt/native.h"

namespace toolkit {

namespace {

// What keeps the program from showing its windows, as the environment tells it.
[[nodiscard]] QString NoWindowSystem() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty()) {
        return "cannot start the window system QT_QPA_PLATFORM=" + platform;
    }
    QStringList named;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        if (const QString value = qEnvironmentVariable(variable); !value.isEmpty()) {
            named << QString::fromLatin1(variable) + '=' + value;
        }
    }
    if (named.isEmpty()) {
        return QStringLiteral("no display to show its windows on: DISPLAY is not set");
    }
    return "no display to show its windows on: cannot connect to " + named.join(" or ");
}

// Qt ends the program with an abort and a page about its platform plugins when it cannot
// reach the window system; the user gets one line and status 1 instead. Qt's own warnings
// about the platform lead up to that and are left out; any other message is written as usual.
void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const QString line = QCoreApplication::applicationName() + ": " + NoWindowSystem() + '\n';
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(nullptr);
        std::_Exit(1);
    }
    const QLatin1StringView category(context.category != nullptr ? context.category : "");
    if (category.startsWith(QLatin1StringView("qt.qpa."))) {
        return;
    }
    std::fputs((qFormatLogMessage(type, context, message) + '\n').toLocal8Bit().constData(),
               stderr);
}

}  // namespace

namespace backend {

void HandlePendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// X keeps no selection once its owner has gone: what was copied outlives the program only in
// the hands of the session's clipboard manager, as Qt gives it one at its own shutdown.
void HandOverClipboard() {
    if (QGuiApplication::platformName() != QLatin1StringView("xcb")) {
        return;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->ownsClipboard()) {
        return;
    }
    qt::HandOverToClipboardManager([clipboard] {
        const QMimeData* data = clipboard->mimeData();
        return data != nullptr ? data->data(QStringLiteral("text/plain")) : QByteArray();
    });
}

}  // namespace backend

// The thread that raises it wakes the window's thread only while that one waits for it, so that
// work given up on never touches an event loop that may have gone since.
struct Completion::Native {
    std::mutex mutex;
    std::condition_variable changed;
    bool raised = false;
    QAbstractEventDispatcher* waiting = nullptr;

    [[nodiscard]] bool Raised() {
        const std::lock_guard lock(mutex);
        return raised;
    }
    void Waiting(QAbstractEventDispatcher* dispatcher) {
        const std::lock_guard lock(mutex);
        waiting = dispatcher;
    }
};

Completion::Completion() : native_(std::make_unique<Native>()) {}

Completion::~Completion() = default;

void Completion::Raise() {
    const std::lock_guard lock(native_->mutex);
    native_->raised = true;
    native_->changed.notify_all();
    if (native_->waiting != nullptr) {
        native_->waiting->wakeUp();
    }
}

bool Completion::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(native_->mutex);
    return native_->changed.wait_for(lock, timeout, [this] { return native_->raised; });
}

bool HandleEventsUntil(Completion& done, const std::function<bool()>& giveUp) {
    Completion::Native& completion = done.native();
    completion.Waiting(QAbstractEventDispatcher::instance());
    bool raised = completion.Raised();
    while (!raised) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        raised = completion.Raised();
        if (!raised && giveUp()) {
            break;
        }
    }
    completion.Waiting(nullptr);
    return raised;
}

struct Application::Native {
    explicit Native(char* programName) : argv{programName, nullptr}, application(argc, argv) {}
    // Qt keeps these for the life of the application.
    int argc = 1;
    char* argv[2];
    QApplication application;
};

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
    qInstallMessageHandler(StartupMessage);
    native_ = std::make_unique<Native>(programName);
    qInstallMessageHandler(nullptr);
}

Application::~Application() = default;

int Application::Run() {
    return QApplication::exec();
}

}  // namespace toolkit
