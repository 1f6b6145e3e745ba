// What the dump window looks like on Qt: where the listing's text begins.

#include <QAccessible>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "fixture_layout.h"
#include "qt/native.h"
#include "view_test_support.h"

namespace {

using DumpWindowOnQt = testsupport::TargetSuite;

// Where the box says it draws the character at `position` of its text, in the window's pixels.
int FirstByteColumn(const view::frmProcessView& window, int position) {
    // Qt's accessibility interface gives a character's place whatever class the listing widget is,
    // so the tests need no knowledge of how the box lays out its text.
    QWidget* listing = toolkit::qt::WidgetOf(testsupport::ViewControls(window).listing);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(listing);
    if (accessible == nullptr || accessible->textInterface() == nullptr) {
        // ADD_FAILURE records the failure but does not leave the function, so a value must still
        // be returned; -1 lies left of the window's edge.
        ADD_FAILURE() << "the listing box tells no accessible text";
        return -1;
    }
    // The rectangle comes in screen coordinates, so its corner is mapped back into the window
    // before its x can be compared with a header's.
    const QRect character = accessible->textInterface()->characterRect(position);
    return toolkit::qt::WidgetOf(window)->mapFromGlobal(character.topLeft()).x();
}

TEST_F(DumpWindowOnQt, TheColumnHeaderStandsOverTheByteColumns) {
    const testsupport::FixedPid source(target_->pid());
    const auto window = testsupport::OpenView(source);
    const QWidget* header = toolkit::qt::WidgetOf(*testsupport::FindControl(*window, "lbl01"));
    // An address of eight digits and two blanks fill positions 0 to 9, so the first byte's first
    // digit is at 10. One pixel of rounding is allowed.
    EXPECT_NEAR(FirstByteColumn(*window, 10), header->x(), 1.0);
}

TEST_F(DumpWindowOnQt, OverTwelveDigitAddressesTheHeaderStandsOverTheByteColumnsToo) {
    const testsupport::FixedPid source(target_->pid());
    const auto window = testsupport::OpenView(source);
    const testsupport::ViewControls controls(*window);
    controls.address.Focus();
    // Alt+V opens the menu and W picks the item by its mnemonic.
    testsupport::PressAll(
        {{testsupport::Key::Letter, {.alt = true}, "v"}, {testsupport::Key::Letter, {}, "w"}});
    ASSERT_TRUE(testsupport::FindMenuItem(*window, "64 ビット アドレス(&W)").IsChecked());
    controls.address.SetText("432100000000");
    testsupport::Click(controls.dump);
    // Twelve digits and two blanks fill positions 0 to 13. Unless the listing begins so, position
    // 14 is not the first byte and the comparison below means nothing.
    ASSERT_EQ(controls.listing.Text().substr(0, 14), "432100000000  ");
    const QWidget* header = toolkit::qt::WidgetOf(*testsupport::FindControl(*window, "lbl01"));
    EXPECT_NEAR(FirstByteColumn(*window, 14),
                header->mapTo(toolkit::qt::WidgetOf(*window), QPoint(0, 0)).x(), 1.0);
}

// The range is the label's last words: cut short, it would name a wrong upper limit.
TEST_F(DumpWindowOnQt, TheAddressLabelShowsItsWholeRangeWithEitherWidth) {
    const testsupport::FixedPid source(target_->pid());
    const auto window = testsupport::OpenView(source);
    const testsupport::ViewControls controls(*window);
    const auto* label = qobject_cast<const QLabel*>(
        toolkit::qt::WidgetOf(*testsupport::FindControl(*window, "lbl02")));
    ASSERT_NE(label, nullptr);
    // The text, font and width are read anew at each call, so the second call measures the label
    // as the menu command left it.
    const auto fits = [label] {
        return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->width();
    };
    EXPECT_TRUE(fits()) << label->text().toStdString();
    controls.address.Focus();
    testsupport::PressAll(
        {{testsupport::Key::Letter, {.alt = true}, "v"}, {testsupport::Key::Letter, {}, "w"}});
    ASSERT_TRUE(testsupport::FindMenuItem(*window, "64 ビット アドレス(&W)").IsChecked());
    EXPECT_TRUE(fits()) << label->text().toStdString();
}

// The window grows by its menu bar, and every control keeps its place under it.
TEST_F(DumpWindowOnQt, TheMenuBarStandsAboveTheControls) {
    const testsupport::FixedPid source(target_->pid());
    const auto window = testsupport::OpenView(source);
    QWidget* top = toolkit::qt::WidgetOf(*window);
    const auto* bar = top->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // With a bar of no height the checks below would hold trivially, since each one adds or
    // compares that height.
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 670, bar->height()));
    EXPECT_EQ(top->size(), QSize(670, 534 + bar->height()));
    for (const toolkit::Control* control : window->controls()) {
        const QWidget* widget = toolkit::qt::WidgetOf(*control);
        // pos() counts from the widget's parent and mapTo from the window's top: with a bar 20
        // high, a control at (8, 30) must map to (8, 50).
        EXPECT_EQ(widget->mapTo(top, QPoint(0, 0)), widget->pos() + QPoint(0, bar->height()))
            << control->Name();
    }
}

}  // namespace
