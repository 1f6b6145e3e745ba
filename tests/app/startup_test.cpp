// The whole program from its start-up path: list, pick the target by name, open, read.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "modal_answerer.h"
#include "startup.h"
#include "view_test_support.h"

namespace {

std::vector<QWidget*> VisibleWindows() {
    std::vector<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

TEST(Program, ListsPicksByNameAndDumpsTheTargetProcess) {
    testsupport::FixtureProcess target;
    const auto window = app::Start();
    EXPECT_EQ(VisibleWindows(), std::vector<QWidget*>{window.get()});

    auto* names = window->findChild<toolkit::ListBox*>("lstProcessNameList");
    auto* ids = window->findChild<toolkit::ListBox*>("lstProcessIdList");
    QTest::mouseClick(window->findChild<QPushButton*>("cmdQuorbel"), Qt::LeftButton);
    int row = -1;
    for (int i = 0; i < ids->count(); ++i) {
        if (ids->RowText(i) == QString::number(target.pid())) {
            row = i;
        }
    }
    ASSERT_GE(row, 0);
    ASSERT_EQ(names->RowText(row).toStdString(), testsupport::FixtureProcess::ExecutableName());

    names->scrollToItem(names->item(row));
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {},
                      names->visualItemRect(names->item(row)).center());
    QTest::mouseClick(window->findChild<QPushButton*>("cmdProcessOpen"), Qt::LeftButton);

    const std::vector<QWidget*> shown = VisibleWindows();
    ASSERT_EQ(shown.size(), 1u);
    auto* dump = qobject_cast<view::frmProcessView*>(shown.front());
    ASSERT_NE(dump, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->PID(), target.pid());
    EXPECT_EQ(testsupport::ViewControls(*dump).listing->Text(),
              testsupport::ExpectedListing(fixture::kImageBase, testsupport::KnownHex(0, 1024)));
}

// Inside the running event loop, where closing the last window would end it: a failed first
// read is answered, and the program goes on with the empty dump window.
TEST(Program, KeepsRunningAfterAFailedFirstReadIsAnswered) {
    const auto window = app::Start();
    testsupport::ModalAnswerer answerer;
    constexpr int kStillRunning = 7;
    QTimer::singleShot(0, [&] {
        auto* names = window->findChild<toolkit::ListBox*>("lstProcessNameList");
        auto* ids = window->findChild<toolkit::ListBox*>("lstProcessIdList");
        QTest::mouseClick(window->findChild<QPushButton*>("cmdQuorbel"), Qt::LeftButton);
        // The tests themselves have nothing mapped at the default address.
        for (int row = 0; row < ids->count(); ++row) {
            if (ids->RowText(row) == QString::number(testsupport::CurrentProcessId())) {
                names->setCurrentRow(row);
            }
        }
        QTest::mouseClick(window->findChild<QPushButton*>("cmdProcessOpen"), Qt::LeftButton);
        QTimer::singleShot(200, [] { QApplication::exit(kStillRunning); });
    });
    EXPECT_EQ(QApplication::exec(), kStillRunning);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "メモリデータの読み込みに失敗しました");
    const std::vector<QWidget*> shown = VisibleWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(qobject_cast<view::frmProcessView*>(shown.front()), nullptr);
}

}  // namespace
