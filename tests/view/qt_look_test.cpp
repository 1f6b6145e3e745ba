// What the dump window looks like on Qt: where the listing's text begins.

#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "qt/native.h"
#include "view_test_support.h"

namespace {

using DumpWindowOnQt = testsupport::TargetSuite;

TEST_F(DumpWindowOnQt, TheColumnHeaderStandsOverTheByteColumns) {
    const testsupport::FixedPid source(target_->pid());
    const auto window = testsupport::OpenView(source);
    auto* listing = static_cast<QPlainTextEdit*>(
        toolkit::qt::WidgetOf(testsupport::ViewControls(*window).listing));
    const QWidget* header = toolkit::qt::WidgetOf(*testsupport::FindControl(*window, "lbl01"));

    QTextCursor firstByte(listing->document());
    firstByte.setPosition(10);
    const int byteColumn =
        listing->viewport()
            ->mapTo(toolkit::qt::WidgetOf(*window), listing->cursorRect(firstByte).topLeft())
            .x();
    EXPECT_NEAR(byteColumn, header->x(), 1.0);
}

}  // namespace
