// Runs GoogleTest inside a QApplication on the offscreen platform, unless another is asked for,
// with the event loop that the program itself runs.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qputenv("QT_NO_GLIB", "1");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
