// The whole program from its start-up path, on Windows: list the processes, pick the target by
// name, open it and read its bytes at 00400000 through the dump window.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "command_button.h"
#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "list_box.h"
#include "process_operation.h"
#include "rich_text_box.h"
#include "startup.h"
#include "view_test_support.h"
#include "win32/native.h"

namespace {

TEST(WholeProgram, ListsPicksTheTargetByNameAndShowsItsImageAt00400000) {
    testsupport::FixtureProcess target;
    const auto selection = app::Start();
    testsupport::Activate(*selection);
    EXPECT_EQ(selection->Caption(), "プロセスの選択");
    EXPECT_EQ(testsupport::ShownWindows(), std::vector<toolkit::Window*>{selection.get()});

    auto& names = testsupport::Find<toolkit::ListBox>(*selection, "lstProcessNameList");
    auto& ids = testsupport::Find<toolkit::ListBox>(*selection, "lstProcessIdList");
    testsupport::Click(testsupport::Find<toolkit::CommandButton>(*selection, "cmdQuorbel"));
    int row = -1;
    for (int i = 0; i < ids.Count(); ++i) {
        if (ids.RowText(i) == std::to_string(target.pid())) {
            row = i;
        }
    }
    ASSERT_GE(row, 0);
    ASSERT_EQ(names.RowText(row), testsupport::FixtureProcess::ExecutableName());

    testsupport::ClickRow(names, row);
    ASSERT_EQ(names.SelectedIndex(), row);
    testsupport::Click(testsupport::Find<toolkit::CommandButton>(*selection, "cmdProcessOpen"));

    EXPECT_FALSE(selection->IsVisible());
    EXPECT_EQ(selection->PID(), target.pid());
    view::frmProcessView* dump = selection->processView();
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(testsupport::ShownWindows(), std::vector<toolkit::Window*>{dump});
    EXPECT_EQ(dump->Caption(), "ダンプリスト");

    // The image's own header opens the listing; the rest of the block is what a read of the
    // same range gives.
    // What the edit box on screen holds.
    const auto& listing = testsupport::Find<toolkit::RichTextBox>(*dump, "rtxtProcessDump");
    const std::string shown =
        toolkit::win32::Utf8(toolkit::win32::TextOf(toolkit::win32::HwndOf(listing)));
    EXPECT_EQ(shown.substr(0, 22), "00400000  4D 5A 90 00 ");
    EXPECT_EQ(listing.Text(), shown);
    std::string hex;
    ASSERT_EQ(ProcessOperation::ReadMemory(target.pid(), "400000", 1024, hex),
              ProcessOperation::ReadResult::Success);
    EXPECT_EQ(hex.substr(0, 8), "4D5A9000");
    EXPECT_EQ(shown, testsupport::ExpectedListing(fixture::kImageBase, hex));
}

}  // namespace
