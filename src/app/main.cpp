#include <QApplication>

#include "startup.h"

int main(int, char** argv) {
    // The program takes nothing from its command line, so Qt is given the program name alone.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const auto window = app::Start();
    return QApplication::exec();
}
