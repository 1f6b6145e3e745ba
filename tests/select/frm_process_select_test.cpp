// The selection window over a scripted process snapshot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command_button.h"
#include "driver.h"
#include "fake_services.h"
#include "frm_process_select.h"
#include "list_box.h"

using selection::frmProcessSelect;
using testsupport::FakeServices;
using testsupport::Find;
using testsupport::MessageAnswerer;

namespace {

// Drives the process selection window with clicks and key presses, over a fake whose snapshot and
// memory each test can change. The list button fills two list boxes row by row, names in the
// visible one and IDs in the hidden one. The open button takes the ID on the selected row, hides
// the window and brings up a dump window that reads the process. The tests hold no pointer to that
// dump window, so they look for it among the program's windows. A MessageAnswerer has to exist
// before a click that brings up a message box, since the box is modal and waits for its answer.
view::frmProcessView* ShownDumpWindow() {
    for (toolkit::Window* window : testsupport::ShownWindows()) {
        if (auto* dump = dynamic_cast<view::frmProcessView*>(window)) {
            return dump;
        }
    }
    return nullptr;
}

// Counts hidden dump windows too, so that a second one cannot go unnoticed because it is not on
// screen.
int DumpWindowCount() {
    int count = 0;
    for (toolkit::Window* window : testsupport::AllWindows()) {
        count += dynamic_cast<view::frmProcessView*>(window) != nullptr ? 1 : 0;
    }
    return count;
}

class SelectionWindow : public testing::Test {
protected:
    // GoogleTest calls this before each test; tests that loop over cases also call it themselves
    // to start again with a new window.
    void SetUp() override {
        // Two rows end in the same file name, one with a path, so only the ID tells them apart.
        // The ID 0x80000001 does not fit a positive 32-bit signed number.
        fake_.snapshot = std::vector<FakeServices::Entry>{
            {4, "C:\\WINDOWS\\SYSTEM32\\same.exe"}, {0x80000001u, "high.exe"}, {8, "same.exe"}};
        window_ = std::make_unique<frmProcessSelect>(fake_);
        window_->Show();
        names_ = &Find<toolkit::ListBox>(*window_, "lstProcessNameList");
        ids_ = &Find<toolkit::ListBox>(*window_, "lstProcessIdList");
        list_ = &Find<toolkit::CommandButton>(*window_, "cmdQuorbel");
        open_ = &Find<toolkit::CommandButton>(*window_, "cmdProcessOpen");
    }

    // Declared before window_, so it is destroyed after the window that works on it. The window
    // uses this very object: a change made here shows at its next click.
    FakeServices fake_;
    std::unique_ptr<frmProcessSelect> window_;
    // These four point at controls of window_ and are good only until it is reset or replaced;
    // SetUp looks them up again.
    toolkit::ListBox* names_ = nullptr;
    toolkit::ListBox* ids_ = nullptr;
    toolkit::CommandButton* list_ = nullptr;
    toolkit::CommandButton* open_ = nullptr;
};

TEST_F(SelectionWindow, StartsEmptyWithItsControlsInPlace) {
    EXPECT_EQ(window_->Caption(), "プロセスの選択");
    EXPECT_EQ(testsupport::ClientAreaOf(*window_), (testsupport::PixelRect{0, 0, 358, 406}));
    EXPECT_EQ(window_->PID(), 0);
    EXPECT_EQ(names_->Count(), 0);
    EXPECT_FALSE(ids_->IsVisible());
    EXPECT_EQ(window_->FocusedControl(), names_);
    // 11.25 points are 15 pixels at 96 dpi; the tolerance allows for rounding in the conversion.
    EXPECT_NEAR(testsupport::FontOf(*names_).points, 11.25, 0.01);
    EXPECT_FALSE(testsupport::FontOf(*names_).fixedPitch);

    // Each rectangle is left, top, width and height within the client area. The text is compared
    // for buttons only, so the list boxes leave it empty.
    const std::map<std::string, std::pair<testsupport::PixelRect, std::string>> places = {
        {"lstProcessNameList", {{8, 16, 137, 379}, ""}},
        {"cmdQuorbel", {{224, 16, 121, 41}, "プロセス一覧表示"}},
        {"cmdProcessOpen", {{224, 76, 121, 41}, "プロセスを開く"}},
        {"lstProcessIdList", {{144, 16, 81, 379}, ""}},
        {"cmdEnd", {{224, 136, 121, 41}, "終了"}},
    };
    for (const auto& [name, place] : places) {
        const toolkit::Control* control = testsupport::FindControl(*window_, name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(testsupport::PlaceOf(*control), place.first) << name;
        if (const auto* button = dynamic_cast<const toolkit::CommandButton*>(control)) {
            EXPECT_EQ(button->Caption(), place.second);
        }
    }

    // Tab passes over the hidden ID list.
    testsupport::Activate(*window_);
    // Focus starts on the name list, so four presses go through the three buttons and come round
    // to the list again.
    std::vector<std::string> visited;
    for (int i = 0; i < 4; ++i) {
        testsupport::Press(testsupport::Key::Tab);
        testsupport::ProcessEvents();
        visited.push_back(window_->FocusedControl()->Name());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"cmdQuorbel", "cmdProcessOpen", "cmdEnd",
                                                 "lstProcessNameList"}));
}

TEST_F(SelectionWindow, ListsNamesWithTheirIdsInTheHiddenListRowByRow) {
    testsupport::Click(*list_);
    ASSERT_EQ(names_->Count(), 3);
    ASSERT_EQ(ids_->Count(), 3);
    // Only the file name is listed: the path before the first same.exe is dropped.
    const std::vector<std::string> names = {"same.exe", "high.exe", "same.exe"};
    // IDs are shown as signed 32-bit numbers: 0x80000001 is 2147483649, and less 2^32 that gives
    // -2147483647.
    const std::vector<std::string> ids = {"4", "-2147483647", "8"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(names_->RowText(row), names[row]);
        EXPECT_EQ(ids_->RowText(row), ids[row]);
    }
    EXPECT_EQ(names_->SelectedIndex(), -1);
}

TEST_F(SelectionWindow, OpeningWithNoRowSelectedIsReportedAndChangesNothing) {
    // The steps run one after the other on the same window, so each starts from the state the one
    // before it left.
    const std::function<void()> before[] = {
        [] {},                                // right after start
        [&] { testsupport::Click(*list_); },  // listed, nothing selected
        [&] {                                 // selected, then listed again
            testsupport::Click(*list_);
            testsupport::ClickRow(*names_, 1);
            // Listing again must drop the selection, or the open button would act on a row picked
            // from the older list.
            testsupport::Click(*list_);
        },
    };
    for (const auto& step : before) {
        step();
        MessageAnswerer answerer;
        testsupport::Click(*open_);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "プロセスが選択されていません");
        EXPECT_EQ(answerer.seen[0].title, "選択エラー");
        EXPECT_TRUE(answerer.seen[0].warningIcon);
        EXPECT_TRUE(answerer.seen[0].okOnly);
        EXPECT_TRUE(window_->IsVisible());
        EXPECT_EQ(window_->PID(), 0);
        EXPECT_EQ(ShownDumpWindow(), nullptr);
    }
}

TEST_F(SelectionWindow, OpeningHandsTheIdOfTheSelectedRowToTheDumpWindow) {
    const std::pair<int, std::int32_t> cases[] = {{2, 8}, {0, 4}, {1, -2147483647}};
    for (const auto& [row, pid] : cases) {
        // Replaces the window that the fixture made, and in later rounds the one that was reset,
        // so each row is opened from a window not used before.
        SetUp();
        testsupport::Click(*list_);
        testsupport::ClickRow(*names_, row);
        MessageAnswerer answerer;  // the fake has no memory to read
        testsupport::Click(*open_);
        EXPECT_EQ(window_->PID(), pid);
        EXPECT_FALSE(window_->IsVisible());
        // The dump window comes up and keeps the ID even though opening the process failed.
        view::frmProcessView* dump = ShownDumpWindow();
        ASSERT_NE(dump, nullptr);
        EXPECT_EQ(dump->state().TargetPid, pid);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
        // SetUp builds the new window before it lets go of an old one. Resetting here means the
        // two never exist together, and the next search for a dump window should not meet this
        // round's.
        window_.reset();
    }
}

// The row picked names the process that held its ID when the list was taken, and no later one.
TEST_F(SelectionWindow, OpensTheListedProcessOnlyWhileItStillHoldsItsId) {
    struct Case {
        const char* what;
        bool presentWhenListed;
        std::uint64_t startWhenOpened;
        bool dumped;
    };
    // In the second row the start time changes from 100 to 200, so the ID now belongs to another
    // process. In the third none could be had at listing, and a match cannot be shown later, so
    // that is refused as well.
    const Case cases[] = {
        {"still the listed process", true, 100, true},
        {"another process got the ID since", true, 200, false},
        {"not to be asked when listed", false, 100, false},
    };
    for (const Case& c : cases) {
        // The window goes first, since it works on the fake that the next line overwrites.
        window_.reset();
        fake_ = FakeServices();
        SetUp();
        if (c.presentWhenListed) {
            fake_.processes[8] = {};
            fake_.startTimes[8] = 100;
        }
        testsupport::Click(*list_);
        testsupport::ClickRow(*names_, 2);
        // Readable memory is there in all three cases by now, so only the start time can decide
        // whether the dump succeeds.
        fake_.processes[8] = {{0x00400000, std::vector<std::uint8_t>(1024, 0xAB), true}};
        fake_.startTimes[8] = c.startWhenOpened;
        MessageAnswerer answerer;
        testsupport::Click(*open_);
        EXPECT_EQ(window_->PID(), 8) << c.what;
        EXPECT_EQ(window_->PIDStartTime(),
                  c.presentWhenListed ? std::optional<std::uint64_t>(100) : std::nullopt)
            << c.what;
        view::frmProcessView* dump = ShownDumpWindow();
        ASSERT_NE(dump, nullptr) << c.what;
        if (c.dumped) {
            EXPECT_TRUE(answerer.seen.empty()) << c.what;
            EXPECT_EQ(dump->state().HexText.substr(0, 8), "ABABABAB") << c.what;
        } else {
            ASSERT_EQ(answerer.seen.size(), 1u) << c.what;
            EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました") << c.what;
            EXPECT_EQ(answerer.seen[0].title, "オープンエラー") << c.what;
            EXPECT_EQ(dump->state().HexText, "") << c.what;
            // The refusal comes before OpenProcess is called, although the user sees the same
            // message as for a failed open.
            EXPECT_EQ(fake_.CountCalls("OpenProcess"), 0) << c.what;
        }
        window_.reset();
    }
}

TEST_F(SelectionWindow, ShowsCharactersThatWouldHideOrReorderANameAsTheirCodes) {
    // The names below are UTF-8 bytes, so the fake has to report that code page for them to be
    // read as such.
    fake_.ansiCodePage = "UTF-8";
    fake_.snapshot = std::vector<FakeServices::Entry>{{4, "nzq8\u202Eabc"},
                                                      {5, "tab\there\x7F"},
                                                      {6, "\xEF\xBB\xBFsame\xE2\x80\x8B.exe"},
                                                      {7, "ｶﾀｶﾅ名前.exe"}};
    testsupport::Click(*list_);
    // The doubled backslashes are literal text: the row shows a backslash, u and the hex digits in
    // place of the character. The half-width and full-width Japanese name is listed unchanged.
    const std::vector<std::string> names = {"nzq8\\u202Eabc", "tab\\u0009here\\u007F",
                                            "\\uFEFFsame\\u200B.exe", "ｶﾀｶﾅ名前.exe"};
    const std::vector<std::string> ids = {"4", "5", "6", "7"};
    ASSERT_EQ(names_->Count(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(names_->RowText(row), names[static_cast<std::size_t>(row)]);
        EXPECT_EQ(ids_->RowText(row), ids[static_cast<std::size_t>(row)]);
    }
}

TEST_F(SelectionWindow, EnterPressesTheFocusedButtonAndNoOtherOne) {
    testsupport::Activate(*window_);
    const auto pressEnter = [] {
        testsupport::Press(testsupport::Key::Return);
        testsupport::ProcessEvents();
    };
    MessageAnswerer answerer;
    names_->Focus();
    // With the list focused, Enter must reach no button: the open button would bring up a message,
    // and the list button would fill the list.
    pressEnter();
    EXPECT_TRUE(answerer.seen.empty());
    EXPECT_EQ(names_->Count(), 0);

    list_->Focus();
    pressEnter();
    EXPECT_EQ(names_->Count(), 3);

    open_->Focus();
    pressEnter();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "プロセスが選択されていません");
}

TEST_F(SelectionWindow, ClicksQueuedBehindTheOpeningOneOpenNothingMore) {
    fake_.processes[8] = {{0x00400000, std::vector<std::uint8_t>(1024, 0xAB), true}};
    testsupport::Click(*list_);
    testsupport::ClickRow(*names_, 2);

    // Looks, from inside the first dump, whether this window is already hidden.
    bool looked = false;
    bool shownDuringDump = false;
    // Queues itself again until a dump window exists, and so runs while the dump handles events.
    // It is a std::function, not auto, because the lambda has to name itself.
    std::function<void()> look = [&] {
        if (DumpWindowCount() > 0) {
            looked = true;
            shownDuringDump = window_->IsVisible();
            return;
        }
        testsupport::Later(0, look);
    };
    testsupport::Later(0, look);

    // Both clicks are in the queue before the first is handled, so the second is already waiting
    // when the dump begins.
    testsupport::QueueClicks(*open_, 2);
    testsupport::ProcessEvents();

    EXPECT_EQ(fake_.CountCalls("OpenProcess"), 1);
    // Without this, the initial false of shownDuringDump would pass even if the look had never
    // taken place.
    ASSERT_TRUE(looked);
    EXPECT_FALSE(shownDuringDump);
    EXPECT_EQ(DumpWindowCount(), 1);
    view::frmProcessView* dump = ShownDumpWindow();
    ASSERT_NE(dump, nullptr);
    std::string hex;
    // 1024 bytes of 0xAB make 2048 digits; comparing them all shows that the waiting click did not
    // disturb the dump.
    for (int i = 0; i < 1024; ++i) {
        hex += "AB";
    }
    EXPECT_EQ(dump->state().HexText, hex);
}

TEST_F(SelectionWindow, ADoubleClickOnANameOpensNothing) {
    testsupport::Click(*list_);
    // The last argument makes it a double click, which must do no more than select the row.
    testsupport::ClickRow(*names_, 0, true);
    testsupport::ProcessEvents();
    EXPECT_TRUE(window_->IsVisible());
    EXPECT_EQ(window_->PID(), 0);
    EXPECT_EQ(ShownDumpWindow(), nullptr);
}

TEST_F(SelectionWindow, AFailedSnapshotIsReportedAndLeavesTheListsEmpty) {
    // Fills the lists first, so that the test can tell rows that were cleared from rows that were
    // never there.
    testsupport::Click(*list_);
    ASSERT_EQ(names_->Count(), 3);
    // An empty optional stands for a snapshot that could not be taken, as opposed to one with no
    // processes in it.
    fake_.snapshot.reset();
    MessageAnswerer answerer;
    testsupport::Click(*list_);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "プロセスリストの取得に失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "読み込みエラー");
    EXPECT_EQ(names_->Count(), 0);
    EXPECT_EQ(ids_->Count(), 0);
    EXPECT_TRUE(window_->IsVisible());
}

using SelectionWindowDeathTest = SelectionWindow;

TEST_F(SelectionWindowDeathTest, EndAndTheCloseBoxBothEndTheProgram) {
    // This style starts the test program anew for each child, which then builds its own window and
    // event loop instead of sharing the parent's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<void(frmProcessSelect&)> ways[] = {
        [](frmProcessSelect& window) {
            testsupport::Click(Find<toolkit::CommandButton>(window, "cmdEnd"));
        },
        [](frmProcessSelect& window) { testsupport::CloseBox(window); },
    };
    // In the child, the click is queued first so that it happens inside the running event loop. If
    // the loop has not ended after 5000 ms, the child exits with 4, so a window that fails to end
    // the program fails the test instead of hanging it.
    for (const auto& way : ways) {
        EXPECT_EXIT(
            {
                testsupport::Later(0, [&] { way(*window_); });
                testsupport::Later(5000, [] { std::exit(4); });
                std::exit(testsupport::RunEventLoop());
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
