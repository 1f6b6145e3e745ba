// The dump window against a real target process, on the offscreen platform.

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "fake_services.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "modal_answerer.h"
#include "view_test_support.h"

using testsupport::ExpectedListing;
using testsupport::FixedPid;
using testsupport::KnownHex;
using testsupport::ModalAnswerer;
using testsupport::OpenView;
using testsupport::ViewControls;

namespace {

class DumpWindow : public testsupport::TargetSuite {
protected:
    static FixedPid TargetPid() { return FixedPid(target_->pid()); }
};

TEST_F(DumpWindow, LoadsWithTheListingOfTheTargetsBytesAtTheDefaultAddress) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    const ViewControls controls(*window);

    EXPECT_EQ(controls.listing->Text(), ExpectedListing(fixture::kImageBase, KnownHex(0, 1024)));
    EXPECT_TRUE(controls.listing->isVisible());
    EXPECT_EQ(controls.dump->text(), "再ダンプ");
    EXPECT_TRUE(controls.dump->isEnabled());
    EXPECT_FALSE(controls.cancel->isEnabled());
    EXPECT_FALSE(window->busyPointer());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(window->focusWidget(), controls.listing);
    EXPECT_EQ(controls.address->text(), "400000");
    EXPECT_EQ(controls.bytes->text(), "1024");

    const view::DumpState& state = window->state();
    EXPECT_EQ(state.TargetPid, target_->pid());
    EXPECT_EQ(state.AddressText, "400000");
    EXPECT_EQ(state.ByteCount, 1024);
    EXPECT_EQ(state.HexText, KnownHex(0, 1024));
    EXPECT_FALSE(state.CancelRequested);
}

TEST_F(DumpWindow, IsLaidOutInTwipsWithTheTabOrderOfItsControls) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    EXPECT_EQ(window->windowTitle(), "ダンプリスト");
    EXPECT_EQ(window->size(), QSize(670, 534));

    const std::map<QString, QRect> places = {
        {"lbl00", {32, 17, 65, 17}},
        {"lbl01", {122, 16, 497, 25}},
        {"rtxtProcessDump", {16, 40, 633, 337}},
        {"lbl02", {16, 400, 497, 17}},
        {"txtAddress", {16, 424, 93, 25}},
        {"lbl03", {112, 424, 217, 17}},
        {"lbl04", {16, 464, 345, 17}},
        {"txtBytes", {16, 488, 93, 25}},
        {"updBytes", {112, 488, 16, 25}},
        {"cmdDump", {512, 392, 145, 41}},
        {"cmdCancel", {512, 440, 145, 41}},
        {"cmdEnd", {512, 488, 145, 41}},
    };
    for (const auto& [name, place] : places) {
        const auto* control = window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->geometry(), place) << name.toStdString();
    }

    QStringList order;
    QWidget* control = window->findChild<QWidget*>("rtxtProcessDump");
    for (int step = 0; step < 7; ++step, control = control->nextInFocusChain()) {
        while (!places.contains(control->objectName()) || control->focusPolicy() == Qt::NoFocus) {
            control = control->nextInFocusChain();
        }
        order << control->objectName();
    }
    EXPECT_EQ(order, QStringList({"rtxtProcessDump", "txtAddress", "txtBytes", "cmdDump", "cmdEnd",
                                  "updBytes", "cmdCancel"}));
}

TEST_F(DumpWindow, TheColumnHeaderStandsOverTheByteColumns) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    const ViewControls controls(*window);
    const auto* header = window->findChild<QWidget*>("lbl01");

    const QFontInfo listingFont(controls.listing->font());
    const QFontInfo headerFont(header->font());
    EXPECT_EQ(listingFont.family(), headerFont.family());
    EXPECT_EQ(listingFont.pointSizeF(), headerFont.pointSizeF());
    const QFontMetricsF metrics(controls.listing->font());
    for (const char c : {'+', 'A', 'F', ' '}) {
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(c)), metrics.horizontalAdvance('0')) << c;
    }
    EXPECT_DOUBLE_EQ(controls.listing->font().pointSizeF(), 14.25);

    QTextCursor firstByte(controls.listing->document());
    firstByte.setPosition(10);
    const int byteColumn =
        controls.listing->viewport()
            ->mapTo(window.get(), controls.listing->cursorRect(firstByte).topLeft())
            .x();
    EXPECT_NEAR(byteColumn, header->x(), 1.0);
}

TEST_F(DumpWindow, WhileWritingTheListingIsHiddenAndTheWindowBusy) {
    const FixedPid source = TargetPid();
    view::frmProcessView window(source);
    const ViewControls controls(window);
    bool observed = false;
    QTimer::singleShot(0, [&] {
        observed = true;
        EXPECT_FALSE(controls.listing->isVisibleTo(&window));
        EXPECT_EQ(controls.dump->text(), "読み込み中です・・・");
        EXPECT_FALSE(controls.dump->isEnabled());
        EXPECT_TRUE(window.busyPointer());
        EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(controls.address->cursor().shape(), Qt::WaitCursor);
        EXPECT_EQ(controls.listing->viewport()->cursor().shape(), Qt::WaitCursor);
        EXPECT_FALSE(controls.cancel->isEnabled());  // the first dump cannot be cancelled
    });
    window.Show();
    EXPECT_TRUE(observed);
    EXPECT_EQ(controls.address->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(controls.listing->viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(DumpWindow, AFailedFirstReadIsReportedBeforeTheWindowOpensEmpty) {
    struct Case {
        std::int32_t pid;
        const char* message;
        const char* title;
    };
    // The tests themselves have nothing mapped at the default address.
    const Case cases[] = {
        {testsupport::UnusedProcessId(), "プロセスのオープンに失敗しました", "オープンエラー"},
        {testsupport::CurrentProcessId(), "メモリデータの読み込みに失敗しました", "リードエラー"},
    };
    for (const Case& c : cases) {
        ModalAnswerer answerer;
        const FixedPid source(c.pid);
        const auto window = OpenView(source);
        const ViewControls controls(*window);
        QTest::qWait(20);

        ASSERT_EQ(answerer.seen.size(), 1u) << c.title;
        EXPECT_EQ(answerer.seen[0].text, c.message);
        EXPECT_EQ(answerer.seen[0].title, c.title);
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.seen[0].buttons, QMessageBox::Ok);
        EXPECT_FALSE(answerer.seen[0].ownerVisible);

        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(controls.listing->isVisible());
        EXPECT_EQ(controls.listing->Text(), "");
        EXPECT_EQ(controls.address->text(), "400000");
        EXPECT_EQ(controls.bytes->text(), "1024");
        EXPECT_EQ(controls.dump->text(), "再ダンプ");
        EXPECT_TRUE(controls.dump->isEnabled());
        EXPECT_FALSE(controls.cancel->isEnabled());
        EXPECT_FALSE(window->busyPointer());
        EXPECT_EQ(window->state().HexText, "");
    }
}

// A process ID the kernel has handed to a new process names someone else: a re-dump then
// answers as for a process that cannot be opened, and keeps the listing of the real target.
TEST(DumpWindowTarget, ADumpOfAProcessThatIsNoLongerTheTargetIsAnOpenError) {
    testsupport::FakeServices fake;
    constexpr std::uint32_t kPid = 8;
    fake.processes[kPid] = {{0x00400000, std::vector<std::uint8_t>(2048, 0x5A), true}};
    fake.startTimes[kPid] = 100;
    const FixedPid source(static_cast<std::int32_t>(kPid));
    view::frmProcessView window(source, fake);
    window.Show();
    const ViewControls controls(window);
    const std::string listing = controls.listing->Text();
    const std::string hex = window.state().HexText;
    ASSERT_EQ(hex.size(), 2048u);

    // Changed before the read, the other process is not even opened.
    const std::pair<std::function<void()>, int> changes[] = {
        {[&] { fake.startTimes[kPid] = 200; }, 0},
        {[&] {
             fake.startTimes[kPid] = 100;
             fake.duringRead = [&] { fake.startTimes[kPid] = 300; };
         },
         1},
    };
    for (const auto& [change, opens] : changes) {
        change();
        const int opened = fake.CountCalls("OpenProcess");
        ModalAnswerer answerer;
        controls.bytes->setText("2048");
        QTest::mouseClick(controls.dump, Qt::LeftButton);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
        EXPECT_EQ(answerer.seen[0].title, "オープンエラー");
        EXPECT_EQ(controls.listing->Text(), listing);
        EXPECT_EQ(window.state().HexText, hex);
        EXPECT_EQ(fake.CountCalls("OpenProcess") - opened, opens);
    }
}

using DumpWindowDeathTest = DumpWindow;

TEST_F(DumpWindowDeathTest, EndDuringADumpAndClosingTheWindowEndTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<void(view::frmProcessView&, const ViewControls&)> ways[] = {
        [](view::frmProcessView&, const ViewControls& controls) {
            controls.bytes->setText("1048576");
            QTimer::singleShot(20, [&] { QTest::mouseClick(controls.end, Qt::LeftButton); });
            QTest::mouseClick(controls.dump, Qt::LeftButton);
        },
        [](view::frmProcessView& window, const ViewControls&) { window.close(); },
    };
    for (const auto& way : ways) {
        EXPECT_EXIT(
            {
                const FixedPid source = TargetPid();
                const auto window = OpenView(source);
                way(*window, ViewControls(*window));
                std::fprintf(stderr, "the program went on\n");
                std::exit(3);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
