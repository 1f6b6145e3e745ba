#include <QApplication>

#include "startup.h"

int main(int, char** argv) {
    // A dump handles pending events after every byte, and Qt's own event loop does that in
    // less than half the time of GLib's.
    qputenv("QT_NO_GLIB", "1");
    // The program takes nothing from its command line, so Qt is given the program name alone.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const auto window = app::Start();
    return QApplication::exec();
}
