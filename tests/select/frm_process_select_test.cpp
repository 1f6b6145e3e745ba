// The selection window on the offscreen platform, over a scripted process snapshot.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

#include "fake_services.h"
#include "frm_process_select.h"
#include "modal_answerer.h"

using selection::frmProcessSelect;
using testsupport::FakeServices;
using testsupport::ModalAnswerer;

namespace {

view::frmProcessView* OpenDumpWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dump = qobject_cast<view::frmProcessView*>(window); dump && dump->isVisible()) {
            return dump;
        }
    }
    return nullptr;
}

class SelectionWindow : public testing::Test {
protected:
    void SetUp() override {
        fake_.snapshot = std::vector<FakeServices::Entry>{
            {4, "C:\\WINDOWS\\SYSTEM32\\same.exe"}, {0x80000001u, "high.exe"}, {8, "same.exe"}};
        window_ = std::make_unique<frmProcessSelect>(fake_);
        window_->Show();
        names_ = Find<toolkit::ListBox>("lstProcessNameList");
        ids_ = Find<toolkit::ListBox>("lstProcessIdList");
        list_ = Find<QPushButton>("cmdQuorbel");
        open_ = Find<QPushButton>("cmdProcessOpen");
    }

    template <class T>
    T* Find(const char* name) {
        return window_->findChild<T*>(QString::fromLatin1(name));
    }

    void ClickRow(int row, bool twice = false) {
        const QPoint at = names_->visualItemRect(names_->item(row)).center();
        if (twice) {
            QTest::mouseDClick(names_->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(names_->viewport(), Qt::LeftButton, {}, at);
        }
    }

    FakeServices fake_;
    std::unique_ptr<frmProcessSelect> window_;
    toolkit::ListBox* names_ = nullptr;
    toolkit::ListBox* ids_ = nullptr;
    QPushButton* list_ = nullptr;
    QPushButton* open_ = nullptr;
};

TEST_F(SelectionWindow, StartsEmptyWithItsControlsInPlace) {
    EXPECT_EQ(window_->windowTitle(), "プロセスの選択");
    EXPECT_EQ(window_->size(), QSize(358, 406));
    EXPECT_EQ(window_->PID(), 0);
    EXPECT_EQ(names_->count(), 0);
    EXPECT_FALSE(ids_->isVisibleTo(window_.get()));
    EXPECT_EQ(window_->focusWidget(), names_);
    EXPECT_DOUBLE_EQ(names_->font().pointSizeF(), 11.25);

    const std::map<QString, std::pair<QRect, QString>> places = {
        {"lstProcessNameList", {{8, 16, 137, 379}, ""}},
        {"cmdQuorbel", {{224, 16, 121, 41}, "プロセス一覧表示"}},
        {"cmdProcessOpen", {{224, 76, 121, 41}, "プロセスを開く"}},
        {"lstProcessIdList", {{144, 16, 81, 379}, ""}},
        {"cmdEnd", {{224, 136, 121, 41}, "終了"}},
    };
    for (const auto& [name, place] : places) {
        const auto* control = window_->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->geometry(), place.first) << name.toStdString();
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            EXPECT_EQ(button->text(), place.second);
        }
    }
    QStringList order;
    QWidget* control = names_;
    for (int i = 0; i < 5; ++i, control = control->nextInFocusChain()) {
        while (!places.contains(control->objectName())) {
            control = control->nextInFocusChain();
        }
        order << control->objectName();
    }
    EXPECT_EQ(order, QStringList({"lstProcessNameList", "cmdQuorbel", "cmdProcessOpen",
                                  "lstProcessIdList", "cmdEnd"}));
}

TEST_F(SelectionWindow, ListsNamesWithTheirIdsInTheHiddenListRowByRow) {
    QTest::mouseClick(list_, Qt::LeftButton);
    ASSERT_EQ(names_->count(), 3);
    ASSERT_EQ(ids_->count(), 3);
    const QStringList names = {"same.exe", "high.exe", "same.exe"};
    const QStringList ids = {"4", "-2147483647", "8"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(names_->RowText(row), names[row]);
        EXPECT_EQ(ids_->RowText(row), ids[row]);
    }
    EXPECT_EQ(names_->SelectedIndex(), -1);
}

TEST_F(SelectionWindow, OpeningWithNoRowSelectedIsReportedAndChangesNothing) {
    const std::function<void()> before[] = {
        [] {},                                              // right after start
        [&] { QTest::mouseClick(list_, Qt::LeftButton); },  // listed, nothing selected
        [&] {                                               // selected, then listed again
            QTest::mouseClick(list_, Qt::LeftButton);
            ClickRow(1);
            QTest::mouseClick(list_, Qt::LeftButton);
        },
    };
    for (const auto& step : before) {
        step();
        ModalAnswerer answerer;
        QTest::mouseClick(open_, Qt::LeftButton);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "プロセスが選択されていません");
        EXPECT_EQ(answerer.seen[0].title, "選択エラー");
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(window_->isVisible());
        EXPECT_EQ(window_->PID(), 0);
        EXPECT_EQ(OpenDumpWindow(), nullptr);
    }
}

TEST_F(SelectionWindow, OpeningHandsTheIdOfTheSelectedRowToTheDumpWindow) {
    const std::pair<int, std::int32_t> cases[] = {{2, 8}, {0, 4}, {1, -2147483647}};
    for (const auto& [row, pid] : cases) {
        SetUp();
        QTest::mouseClick(list_, Qt::LeftButton);
        ClickRow(row);
        ModalAnswerer answerer;  // the fake has no memory to read
        QTest::mouseClick(open_, Qt::LeftButton);
        EXPECT_EQ(window_->PID(), pid);
        EXPECT_FALSE(window_->isVisible());
        view::frmProcessView* dump = OpenDumpWindow();
        ASSERT_NE(dump, nullptr);
        EXPECT_EQ(dump->state().TargetPid, pid);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
        window_.reset();
    }
}

TEST_F(SelectionWindow, EnterPressesTheFocusedButtonAndNoOtherOne) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    const auto pressEnter = [] {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QApplication::processEvents();
    };
    ModalAnswerer answerer;
    names_->setFocus();
    pressEnter();
    EXPECT_TRUE(answerer.seen.empty());
    EXPECT_EQ(names_->count(), 0);

    list_->setFocus();
    pressEnter();
    EXPECT_EQ(names_->count(), 3);

    open_->setFocus();
    pressEnter();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "プロセスが選択されていません");
}

TEST_F(SelectionWindow, ClicksQueuedBehindTheOpeningOneOpenNothingMore) {
    fake_.processes[8] = {{0x00400000, std::vector<std::uint8_t>(1024, 0xAB), true}};
    QTest::mouseClick(list_, Qt::LeftButton);
    ClickRow(2);

    // Looks, from inside the first dump, whether this window is already hidden.
    bool looked = false;
    bool shownDuringDump = false;
    std::function<void()> look = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<view::frmProcessView*>(top) != nullptr) {
                looked = true;
                shownDuringDump = window_->isVisible();
                return;
            }
        }
        QTimer::singleShot(0, look);
    };
    QTimer::singleShot(0, look);

    const QPoint at = open_->rect().center();
    for (int click = 0; click < 2; ++click) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                open_,
                new QMouseEvent(type, at, open_->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        }
    }
    QApplication::processEvents();

    EXPECT_EQ(fake_.CountCalls("OpenProcess"), 1);
    ASSERT_TRUE(looked);
    EXPECT_FALSE(shownDuringDump);
    int dumpWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        dumpWindows += qobject_cast<view::frmProcessView*>(top) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(dumpWindows, 1);
    view::frmProcessView* dump = OpenDumpWindow();
    ASSERT_NE(dump, nullptr);
    std::string hex;
    for (int i = 0; i < 1024; ++i) {
        hex += "AB";
    }
    EXPECT_EQ(dump->state().HexText, hex);
}

TEST_F(SelectionWindow, ADoubleClickOnANameOpensNothing) {
    QTest::mouseClick(list_, Qt::LeftButton);
    ClickRow(0, true);
    QApplication::processEvents();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->PID(), 0);
    EXPECT_EQ(OpenDumpWindow(), nullptr);
}

TEST_F(SelectionWindow, AFailedSnapshotIsReportedAndLeavesTheListsEmpty) {
    QTest::mouseClick(list_, Qt::LeftButton);
    ASSERT_EQ(names_->count(), 3);
    fake_.snapshot.reset();
    ModalAnswerer answerer;
    QTest::mouseClick(list_, Qt::LeftButton);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "プロセスリストの取得に失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "読み込みエラー");
    EXPECT_EQ(names_->count(), 0);
    EXPECT_EQ(ids_->count(), 0);
    EXPECT_TRUE(window_->isVisible());
}

using SelectionWindowDeathTest = SelectionWindow;

TEST_F(SelectionWindowDeathTest, EndAndTheCloseBoxBothEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<void(frmProcessSelect&)> ways[] = {
        [](frmProcessSelect& window) {
            QTest::mouseClick(window.findChild<QPushButton*>("cmdEnd"), Qt::LeftButton);
        },
        [](frmProcessSelect& window) { window.close(); },
    };
    for (const auto& way : ways) {
        EXPECT_EXIT(
            {
                QTimer::singleShot(0, [&] { way(*window_); });
                QTimer::singleShot(5000, [] { std::exit(4); });
                std::exit(QApplication::exec());
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
