// Runs GoogleTest inside a QApplication on the offscreen platform, unless another is asked for,
// with the event loop that the program itself runs. A message box that no test answers fails
// the test that opened it.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "driver.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qputenv("QT_NO_GLIB", "1");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const testsupport::UnansweredMessageGuard guard;
    return RUN_ALL_TESTS();
}
