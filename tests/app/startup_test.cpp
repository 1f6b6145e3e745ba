// The whole program from its start-up path: list, pick the target by name, open, read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_button.h"
#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "list_box.h"
#include "startup.h"
#include "view_test_support.h"

namespace {

using testsupport::Find;

// Lists the processes and selects the row of `pid`; the row, or -1.
int ListAndSelect(selection::frmProcessSelect& window, std::int32_t pid) {
    auto& names = Find<toolkit::ListBox>(window, "lstProcessNameList");
    auto& ids = Find<toolkit::ListBox>(window, "lstProcessIdList");
    testsupport::Click(Find<toolkit::CommandButton>(window, "cmdQuorbel"));
    for (int row = 0; row < ids.Count(); ++row) {
        if (ids.RowText(row) == std::to_string(pid)) {
            testsupport::ClickRow(names, row);
            return row;
        }
    }
    return -1;
}

TEST(Program, ListsPicksByNameAndDumpsTheTargetProcess) {
    testsupport::FixtureProcess target;
    const auto window = app::Start();
    EXPECT_EQ(window->Caption(), "プロセスの選択");
    EXPECT_EQ(testsupport::ShownWindows(), std::vector<toolkit::Window*>{window.get()});

    const int row = ListAndSelect(*window, target.pid());
    ASSERT_GE(row, 0);
    ASSERT_EQ(Find<toolkit::ListBox>(*window, "lstProcessNameList").RowText(row),
              testsupport::FixtureProcess::ExecutableName());
    testsupport::Click(Find<toolkit::CommandButton>(*window, "cmdProcessOpen"));

    const std::vector<toolkit::Window*> shown = testsupport::ShownWindows();
    ASSERT_EQ(shown.size(), 1u);
    auto* dump = dynamic_cast<view::frmProcessView*>(shown.front());
    ASSERT_EQ(dump, window->processView());
    EXPECT_EQ(dump->Caption(), "ダンプリスト");
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(window->PID(), target.pid());
    // The image's own header opens the listing, on every system; the rest is what a read of the
    // same range gives.
    const std::string listing = testsupport::ViewControls(*dump).listing.Text();
    EXPECT_EQ(listing.substr(0, 22), "00400000  4D 5A 90 00 ");
    EXPECT_EQ(listing, testsupport::ExpectedListing(fixture::kImageBase,
                                                    testsupport::ImageHex(target.pid(), 1024)));
}

// Inside the running event loop, where closing the last window would end it: the chosen
// process ends before it is opened, the failed first dump is answered, and the program goes on
// with the empty dump window.
TEST(Program, KeepsRunningAfterItsFirstDumpFails) {
    const auto window = app::Start();
    testsupport::MessageAnswerer answerer;
    constexpr int kStillRunning = 7;
    testsupport::Later(0, [&] {
        {
            const testsupport::FixtureProcess ending;
            ASSERT_GE(ListAndSelect(*window, ending.pid()), 0);
        }
        testsupport::Click(Find<toolkit::CommandButton>(*window, "cmdProcessOpen"));
        testsupport::Later(200, [] { testsupport::Quit(kStillRunning); });
    });
    EXPECT_EQ(testsupport::RunEventLoop(), kStillRunning);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
    const std::vector<toolkit::Window*> shown = testsupport::ShownWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(dynamic_cast<view::frmProcessView*>(shown.front()), nullptr);
}

}  // namespace
