// The dump window's menu and its memory map, driven from the keyboard and the mouse, against a
// real target process.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "dump_request.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "frm_memory_map.h"
#include "label.h"
#include "list_view.h"
#include "menu_bar.h"
#include "process_operation.h"
#include "twips.h"
#include "view_test_support.h"

using testsupport::FindMenuItem;
using testsupport::FixedPid;
using testsupport::FocusedName;
using testsupport::Key;
using testsupport::KeyPress;
using testsupport::MessageAnswerer;
using testsupport::Modifiers;
using testsupport::OpenView;
using testsupport::ViewControls;

namespace {

constexpr const char* kEnd = "終了(&X)";
constexpr const char* kMap = "メモリマップ(&M)...";
constexpr const char* kWide = "64 ビット アドレス(&W)";

[[nodiscard]] KeyPress Pressed(Key key) {
    return KeyPress{key, {}, {}};
}

[[nodiscard]] KeyPress Typed(const char* character, Modifiers held = {}) {
    return KeyPress{Key::Letter, held, character};
}

// Whether this build can reach a 64-bit target's upper addresses at all.
constexpr bool kWideBuild = sizeof(void*) >= 8;

class DumpWindowMenu : public testsupport::TargetSuite {
protected:
    void SetUp() override {
        window_ = OpenView(source_);
        controls_.emplace(*window_);
        controls_->address.Focus();
        testsupport::ProcessEvents();
    }

    [[nodiscard]] view::frmMemoryMap* Map() const { return window_->memoryMap(); }
    [[nodiscard]] toolkit::ListView& Regions() const {
        return testsupport::Find<toolkit::ListView>(*Map(), "lvwRegions");
    }
    // The row of the map whose region starts at `start`.
    [[nodiscard]] int RowAt(std::uint64_t start) const {
        const auto& map = *Map()->map();
        for (std::size_t row = 0; row < map.size(); ++row) {
            if (map.region(row).start == start) {
                return static_cast<int>(row);
            }
        }
        ADD_FAILURE() << "no region starts at " << std::hex << start;
        return -1;
    }
    // Opens the map through the menu, from the keyboard alone.
    void OpenMap() {
        testsupport::PressAll({Pressed(Key::Alt), Typed("v"), Typed("m")});
        testsupport::ProcessEvents();
        ASSERT_NE(Map(), nullptr) << "the menu opened no memory map";
        ASSERT_TRUE(Map()->IsVisible());
    }
    // Moves the selection to `row` with the arrow keys, from where it is.
    void SelectByKeys(int row) {
        toolkit::ListView& list = Regions();
        ASSERT_TRUE(list.HasFocus());
        while (list.SelectedIndex() < row) {
            const int before = list.SelectedIndex();
            testsupport::Press(Key::Down);
            ASSERT_NE(list.SelectedIndex(), before) << "Down moved the selection no further";
        }
        while (list.SelectedIndex() > row) {
            const int before = list.SelectedIndex();
            testsupport::Press(Key::Up);
            ASSERT_NE(list.SelectedIndex(), before) << "Up moved the selection no further";
        }
    }

    // Picks the selected region with Return in the map, as a user who went back to it does.
    void PickWithReturn() {
        testsupport::Activate(*Map());
        Regions().Focus();
        const std::int32_t before = window_->state().ByteCount;
        testsupport::Press(Key::Return);
        testsupport::ProcessEvents();
        ASSERT_NE(window_->state().ByteCount, before) << "no pick";
    }

    FixedPid source_{target_->pid()};
    std::unique_ptr<view::frmProcessView> window_;
    std::optional<ViewControls> controls_;
};

TEST_F(DumpWindowMenu, OpensWithTheItemsOfBothMenusAndWideAddressesOff) {
    // The items stand as they are once a menu has been looked at.
    testsupport::PressAll({Typed("v", {.alt = true}), Pressed(Key::Escape), Pressed(Key::Escape)});
    EXPECT_TRUE(FindMenuItem(*window_, kEnd).IsEnabled());
    EXPECT_TRUE(FindMenuItem(*window_, kMap).IsEnabled());
    const toolkit::MenuItem& wide = FindMenuItem(*window_, kWide);
    EXPECT_TRUE(wide.IsCheckItem());
    EXPECT_FALSE(wide.IsChecked());
    // The fixture is built for the machine, as the tests are.
    EXPECT_EQ(wide.IsEnabled(), kWideBuild);
    EXPECT_EQ(testsupport::Find<toolkit::Label>(*window_, "lbl02").Caption(),
              "読み込み元のアドレス（１６進数で入力）（００４０００００～７ＦＦＦＦＢＦ０）");
}

// Alt or F10 lead to the bar, the access keys open a menu and choose in it; Esc leaves, and the
// keys go where they went before.
TEST_F(DumpWindowMenu, AltOrF10LeadToTheMenusAndEscLeavesThem) {
    struct Case {
        const char* what;
        std::vector<KeyPress> keys;
    };
    const std::vector<Case> cases = {
        {"alt, esc", {Pressed(Key::Alt), Pressed(Key::Escape)}},
        {"f10, esc, esc", {Pressed(Key::F10), Pressed(Key::Escape), Pressed(Key::Escape)}},
        {"alt, v, esc, esc",
         {Pressed(Key::Alt), Typed("v"), Pressed(Key::Escape), Pressed(Key::Escape)}},
        {"alt+f, esc, esc",
         {Typed("f", {.alt = true}), Pressed(Key::Escape), Pressed(Key::Escape)}},
    };
    for (const Case& c : cases) {
        controls_->address.SetText("40");
        controls_->address.Focus();
        SCOPED_TRACE(c.what);
        testsupport::PressAll(c.keys);
        testsupport::ProcessEvents();
        EXPECT_EQ(Map(), nullptr) << c.what;
        EXPECT_FALSE(FindMenuItem(*window_, kWide).IsChecked()) << c.what;
        EXPECT_EQ(FocusedName(*window_), "txtAddress") << c.what;
        testsupport::Press(Key::End);
        testsupport::Type("5");
        EXPECT_EQ(controls_->address.Text(), "405") << c.what;
    }
}

TEST_F(DumpWindowMenu, TheKeysOpenTheMapAfterAltAfterF10AndWithAlt) {
    const std::vector<std::vector<KeyPress>> ways = {
        {Pressed(Key::Alt), Typed("v"), Typed("m")},
        testsupport::kF10OpensTheFirstMenu
            ? std::vector<KeyPress>{Pressed(Key::F10), Pressed(Key::Right), Pressed(Key::Return)}
            : std::vector<KeyPress>{Pressed(Key::F10), Typed("v"), Typed("m")},
        {Typed("v", {.alt = true}), Typed("m")},
    };
    for (const auto& keys : ways) {
        if (Map() != nullptr) {
            testsupport::CloseBox(*Map());
            testsupport::ProcessEvents();
            ASSERT_FALSE(Map()->IsVisible());
            testsupport::Activate(*window_);
        }
        testsupport::PressAll(keys);
        testsupport::ProcessEvents();
        ASSERT_NE(Map(), nullptr);
        EXPECT_TRUE(Map()->IsVisible());
        EXPECT_EQ(Map()->Caption(), "メモリマップ");
        EXPECT_EQ(FocusedName(*Map()), "lvwRegions");
    }
    // Closing the map only puts it away: the dump window and the program go on.
    testsupport::CloseBox(*Map());
    testsupport::ProcessEvents();
    EXPECT_TRUE(window_->IsVisible());
}

TEST_F(DumpWindowMenu, TheWideAddressItemTurnsOnAndOffFromTheKeyboard) {
    if (!kWideBuild) {
        GTEST_SKIP() << "a 32-bit build reaches no wide address";
    }
    auto& lbl02 = testsupport::Find<toolkit::Label>(*window_, "lbl02");
    const std::string narrowLabel = lbl02.Caption();
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(target_->pid(), space),
              ProcessOperation::ReadResult::Success);
    const view::AddressRange wide = view::WideRange(space.userEnd);

    testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
    testsupport::ProcessEvents();
    EXPECT_TRUE(FindMenuItem(*window_, kWide).IsChecked());
    EXPECT_EQ(lbl02.Caption(), view::AddressLabelText(wide));
    controls_->address.SetText("");
    controls_->address.Focus();
    testsupport::Type("123456789ABCD");
    EXPECT_EQ(controls_->address.Text(), "123456789ABC");

    // Off again, all is as before; an address that still fits in 8 digits stays.
    controls_->address.SetText("000040000000");
    testsupport::PressAll({Pressed(Key::Alt), Typed("v"), Typed("w")});
    testsupport::ProcessEvents();
    EXPECT_FALSE(FindMenuItem(*window_, kWide).IsChecked());
    EXPECT_EQ(lbl02.Caption(), narrowLabel);
    EXPECT_EQ(controls_->address.Text(), "40000000");
    controls_->address.SetText("");
    controls_->address.Focus();
    testsupport::Type("123456789");
    EXPECT_EQ(controls_->address.Text(), "12345678");
}

// Turned off, the 8-digit limit holds for typing: an address that needs more stays whole, and
// the next dump refuses it as out of the narrow range.
TEST_F(DumpWindowMenu, AnAddressBeyondEightDigitsOutlivesWideAddressesOffForTheDumpToRefuse) {
    if (!kWideBuild) {
        GTEST_SKIP() << "a 32-bit build reaches no wide address";
    }
    toolkit::TextBox& address = controls_->address;
    testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
    testsupport::ProcessEvents();
    ASSERT_TRUE(FindMenuItem(*window_, kWide).IsChecked());
    address.SetText("");
    address.Focus();
    testsupport::Type("123450000");
    ASSERT_EQ(address.Text(), "123450000");

    testsupport::PressAll({Pressed(Key::Alt), Typed("v"), Typed("w")});
    testsupport::ProcessEvents();
    ASSERT_FALSE(FindMenuItem(*window_, kWide).IsChecked());
    EXPECT_EQ(address.Text(), "123450000");
    address.Focus();
    testsupport::Press(Key::End);
    testsupport::Type("0");
    EXPECT_EQ(address.Text(), "123450000") << "typing passed the 8-digit limit";

    const std::string before = window_->state().AddressText;
    {
        MessageAnswerer answerer;
        testsupport::Click(controls_->dump);
        testsupport::ProcessEvents();
        ASSERT_EQ(answerer.seen.size(), 1U);
        EXPECT_EQ(answerer.seen[0].title, "範囲エラー");
        EXPECT_EQ(answerer.seen[0].text, "アドレスの範囲が正しくありません");
    }
    EXPECT_EQ(FocusedName(*window_), "txtAddress");
    EXPECT_EQ(address.Text(), "123450000");
    EXPECT_EQ(window_->state().AddressText, before);

    // Shortened to 8 digits, the box takes no more again.
    testsupport::Activate(*window_);
    address.Focus();
    testsupport::Press(Key::End);
    testsupport::Press(Key::Backspace);
    EXPECT_EQ(address.Text(), "12345000");
    testsupport::Type("0");
    EXPECT_EQ(address.Text(), "12345000");
}

// A tool window, the map closes on Esc as on its close box, wherever its focus is; the keys go
// back to the dump window, which Esc does not close.
TEST_F(DumpWindowMenu, EscClosesTheMapAndTheKeysGoBackToTheDumpWindow) {
    const std::vector<std::pair<const char*, std::vector<KeyPress>>> ways = {
        {"from the regions", {Pressed(Key::Escape)}},
        {"from 更新", {Pressed(Key::Tab), Pressed(Key::Escape)}},
        {"by the close box", {}},
    };
    for (const auto& [what, keys] : ways) {
        SCOPED_TRACE(what);
        controls_->address.SetText("40");
        OpenMap();
        if (keys.empty()) {
            testsupport::CloseBox(*Map());
        } else {
            testsupport::PressAll(keys);
        }
        testsupport::ProcessEvents();
        EXPECT_FALSE(Map()->IsVisible());
        ASSERT_TRUE(window_->IsVisible());
        EXPECT_EQ(FocusedName(*window_), "txtAddress");
        testsupport::Press(Key::End);
        testsupport::Type("5");
        EXPECT_EQ(controls_->address.Text(), "405");
        testsupport::Press(Key::Escape);
        testsupport::ProcessEvents();
        EXPECT_TRUE(window_->IsVisible());
    }
}

// While a listing is written, what would start another dump cannot be chosen; 終了 can.
TEST_F(DumpWindowMenu, WhileADumpRunsOnlyTheEndCanBeChosen) {
    window_->SetWritingRunLimit(1);
    OpenMap();
    testsupport::Activate(*window_);
    struct Seen {
        bool end = false, map = false, wide = true, picks = true;
    };
    std::optional<Seen> during;
    testsupport::OnceTheListingHolds(controls_->listing, 1000, [&] {
        during =
            Seen{FindMenuItem(*window_, kEnd).IsEnabled(), FindMenuItem(*window_, kMap).IsEnabled(),
                 FindMenuItem(*window_, kWide).IsEnabled(), Regions().IsEnabled()};
        testsupport::Click(controls_->cancel);
    });
    controls_->address.SetText("40000000");
    controls_->bytes.SetText("1048576");
    testsupport::Click(controls_->dump);
    ASSERT_TRUE(during.has_value());
    EXPECT_TRUE(during->end);
    EXPECT_FALSE(during->map);
    EXPECT_FALSE(during->wide);
    EXPECT_FALSE(during->picks);
    // And all of it again once the dump is over.
    EXPECT_TRUE(FindMenuItem(*window_, kMap).IsEnabled());
    EXPECT_EQ(FindMenuItem(*window_, kWide).IsEnabled(), kWideBuild);
    EXPECT_TRUE(Regions().IsEnabled());
}

using DumpWindowMenuDeathTest = DumpWindowMenu;

TEST_F(DumpWindowMenuDeathTest, EndInTheFileMenuEndsTheProgramAtOnceEvenDuringADump) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool duringDump[] = {false, true};
    for (const bool dumping : duringDump) {
        EXPECT_EXIT(
            {
                const FixedPid source(target_->pid());
                const auto window = OpenView(source);
                const ViewControls controls(*window);
                controls.address.Focus();
                if (dumping) {
                    window->SetWritingRunLimit(1);
                    controls.address.SetText("40000000");
                    controls.bytes.SetText("1048576");
                    testsupport::OnceTheListingHolds(controls.listing, 1000, [] {
                        testsupport::PressAll({Pressed(Key::Alt), Typed("f"), Typed("x")});
                    });
                    testsupport::Click(controls.dump);
                } else {
                    testsupport::PressAll({Pressed(Key::Alt), Typed("f"), Typed("x")});
                }
                testsupport::ProcessEvents();
                std::fprintf(stderr, "the program went on\n");
                std::exit(3);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(DumpWindowMenu, TheMapListsTheTargetsRegionsInAddressOrderWithItsOwnImageSelected) {
    OpenMap();
    const auto& map = *Map()->map();
    toolkit::ListView& list = Regions();
    ASSERT_EQ(list.Count(), static_cast<int>(map.size()));
    for (std::size_t row = 1; row < map.size(); ++row) {
        EXPECT_LT(map.region(row - 1).start, map.region(row).start) << "row " << row;
    }
    // The fixture's own blocks, as the rows show them.
    const int known = RowAt(fixture::kKnownBase);
    ASSERT_GE(known, 0);
    const std::string digits = kWideBuild ? "0000" : "";
    EXPECT_EQ(list.CellText(known, 0), digits + "20000000");
    EXPECT_EQ(list.CellText(known, 1), digits + "20010000");
    EXPECT_EQ(list.CellText(known, 2), "10000");
    EXPECT_EQ(list.CellText(known, 3), "rw-");
    EXPECT_EQ(list.CellText(known, 4), "プライベート");
    const int noAccess = RowAt(fixture::kNoAccessPage);
    ASSERT_GE(noAccess, 0);
    EXPECT_EQ(list.CellText(noAccess, 3), "---");
    // The selection starts on the executable's first region.
    ASSERT_TRUE(map.OwnImageRow().has_value());
    EXPECT_EQ(list.SelectedIndex(), static_cast<int>(*map.OwnImageRow()));
    EXPECT_EQ(list.CellText(list.SelectedIndex(), 4), "実行ファイル");
}

// Enter or a double-click on a readable region dumps exactly that region, as a press of
// 再ダンプ would with its start and size in the boxes.
TEST_F(DumpWindowMenu, APickDumpsExactlyThatRegion) {
    const bool byDoubleClick[] = {false, true};
    for (const bool twice : byDoubleClick) {
        OpenMap();
        const int known = RowAt(fixture::kKnownBase);
        ASSERT_GE(known, 0);
        if (twice) {
            testsupport::ClickRow(Regions(), known, true);
        } else {
            SelectByKeys(known);
            testsupport::Press(Key::Return);
        }
        testsupport::ProcessEvents();
        EXPECT_EQ(controls_->address.Text(), "20000000") << twice;
        EXPECT_EQ(controls_->bytes.Text(), "65536") << twice;
        EXPECT_EQ(window_->state().AddressText, "20000000") << twice;
        EXPECT_EQ(window_->state().ByteCount, 65536) << twice;
        EXPECT_EQ(controls_->listing.Text(),
                  testsupport::ExpectedListing(fixture::kKnownBase,
                                               testsupport::KnownHex(0, fixture::kKnownSize)))
            << twice;
        // As after a press of 再ダンプ, the focus is back on it.
        EXPECT_EQ(FocusedName(*window_), "cmdDump") << twice;
        EXPECT_FALSE(FindMenuItem(*window_, kWide).IsChecked()) << twice;
        controls_->listing.SetText("");
    }
}

TEST_F(DumpWindowMenu, AnUnreadableRegionIsNotDumped) {
    OpenMap();
    const std::string before = controls_->listing.Text();
    const int noAccess = RowAt(fixture::kNoAccessPage);
    ASSERT_GE(noAccess, 0);
    SelectByKeys(noAccess);
    MessageAnswerer answerer;
    testsupport::Press(Key::Return);
    testsupport::ProcessEvents();
    ASSERT_EQ(answerer.seen.size(), 1U);
    EXPECT_EQ(answerer.seen[0].text, "メモリデータの読み込みに失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "リードエラー");
    EXPECT_EQ(controls_->listing.Text(), before);
    EXPECT_EQ(window_->state().AddressText, "400000");
    EXPECT_EQ(controls_->address.Text(), "400000");
}

TEST_F(DumpWindowMenu, TheRefreshButtonAndEachOpeningTakeTheMapAfresh) {
    OpenMap();
    const std::size_t rows = Map()->map()->size();
    auto& refresh = testsupport::Find<toolkit::CommandButton>(*Map(), "cmdRefresh");
    EXPECT_EQ(refresh.Caption(), "更新");
    testsupport::Click(refresh);
    testsupport::ProcessEvents();
    ASSERT_TRUE(Map()->map().has_value());
    EXPECT_EQ(Regions().Count(), static_cast<int>(Map()->map()->size()));
    EXPECT_GT(rows, 0U);
}

// 更新 and a new opening keep the region the user selected, and the rows in sight, where the
// map still has them.
TEST_F(DumpWindowMenu, TheMapTakenAfreshKeepsTheSelectedRegionAndTheRowsInSight) {
    OpenMap();
    toolkit::ListView& list = Regions();
    // Far from the executable's row and from the top of the list, and a few rows above the
    // last in sight, where the selection alone would not put the view.
    testsupport::Press(Key::End);
    for (int row = 0; row < 5; ++row) {
        testsupport::Press(Key::Up);
    }
    ASSERT_GT(list.TopRow(), 0) << "the map is too short to scroll";
    const std::uint64_t selected = Map()->map()->region(list.SelectedIndex()).start;
    const std::uint64_t top = Map()->map()->region(list.TopRow()).start;
    ASSERT_NE(list.SelectedIndex(), static_cast<int>(*Map()->map()->OwnImageRow()));
    auto& refresh = testsupport::Find<toolkit::CommandButton>(*Map(), "cmdRefresh");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"更新", [&] { testsupport::Click(refresh); }},
        {"the menu again",
         [&] {
             testsupport::CloseBox(*Map());
             testsupport::ProcessEvents();
             testsupport::PressAll({Pressed(Key::Alt), Typed("v"), Typed("m")});
         }},
    };
    for (const auto& [what, takeAfresh] : ways) {
        takeAfresh();
        testsupport::ProcessEvents();
        ASSERT_TRUE(Map()->map().has_value()) << what;
        ASSERT_GE(list.SelectedIndex(), 0) << what;
        EXPECT_EQ(Map()->map()->region(list.SelectedIndex()).start, selected) << what;
        ASSERT_GE(list.TopRow(), 0) << what;
        EXPECT_EQ(Map()->map()->region(list.TopRow()).start, top) << what;
    }
}

// A process that has gone since the dump window opened has no map: the message says so, as a
// dump's would, and no map is shown.
TEST(DumpWindowMenuOfAGoneProcess, GivesTheOpenError) {
    auto target = std::make_unique<testsupport::FixtureProcess>();
    const FixedPid source(target->pid());
    const auto window = OpenView(source);
    target.reset();
    testsupport::Find<toolkit::TextBox>(*window, "txtAddress").Focus();
    MessageAnswerer answerer;
    testsupport::PressAll({Pressed(Key::Alt), Typed("v"), Typed("m")});
    testsupport::ProcessEvents();
    ASSERT_EQ(answerer.seen.size(), 1U);
    EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "オープンエラー");
    EXPECT_TRUE(window->memoryMap() == nullptr || !window->memoryMap()->IsVisible());
}

}  // namespace

namespace {

// The listing of `hex` from `start`, each line headed by 12 digits.
std::string ExpectedWideListing(std::uint64_t start, const std::string& hex) {
    std::string text;
    char head[16];
    for (std::size_t i = 0; 2 * i < hex.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(head, sizeof(head), "%012llX",
                          static_cast<unsigned long long>(start + i));
            text += (i == 0 ? "" : "\r\n") + std::string(head) + "  ";
        }
        text += hex.substr(2 * i, 2) + " ";
    }
    return text;
}

TEST_F(DumpWindowMenu, APickAboveTheNarrowRangeTurnsWideAddressesOnAndListsTwelveDigits) {
    if (!kWideBuild) {
        GTEST_SKIP() << "the 32-bit fixture has no block above 4 GB";
    }
    const auto& lbl01 = *testsupport::FindControl(*window_, "lbl01");
    const testsupport::PixelRect narrowHeader = testsupport::PlaceOf(lbl01);
    OpenMap();
    const int high = RowAt(fixture::kHighBase);
    ASSERT_GE(high, 0);
    EXPECT_EQ(Regions().CellText(high, 0), "432100000000");
    SelectByKeys(high);
    testsupport::Press(Key::Return);
    testsupport::ProcessEvents();

    EXPECT_TRUE(FindMenuItem(*window_, kWide).IsChecked());
    EXPECT_EQ(controls_->address.Text(), "432100000000");
    EXPECT_EQ(controls_->bytes.Text(), "65536");
    EXPECT_EQ(
        controls_->listing.Text(),
        ExpectedWideListing(fixture::kHighBase, testsupport::KnownHex(0, fixture::kHighSize)));
    // The header moves right by the four extra digits, over the byte columns again.
    const double cell = controls_->listing.CharWidthTwips();
    const testsupport::PixelRect wideHeader = testsupport::PlaceOf(lbl01);
    EXPECT_EQ(wideHeader.left - narrowHeader.left,
              toolkit::TwipsToPixels(1830 + static_cast<int>(std::lround(4 * cell))) -
                  toolkit::TwipsToPixels(1830));
    EXPECT_EQ(wideHeader.top, narrowHeader.top);
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(target_->pid(), space),
              ProcessOperation::ReadResult::Success);
    EXPECT_EQ(testsupport::Find<toolkit::Label>(*window_, "lbl02").Caption(),
              view::AddressLabelText(view::WideRange(space.userEnd)));
}

// With wide addresses on, the range test takes the target's own edges, with the same messages.
TEST_F(DumpWindowMenu, WideAddressesAreTestedAtTheEdgesOfTheTargetsUserSpace) {
    if (!kWideBuild) {
        GTEST_SKIP() << "a 32-bit build reaches no wide address";
    }
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(target_->pid(), space),
              ProcessOperation::ReadResult::Success);
    const view::AddressRange range = view::WideRange(space.userEnd);
    testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
    testsupport::ProcessEvents();
    ASSERT_TRUE(FindMenuItem(*window_, kWide).IsChecked());
    char highest[16];
    char beyond[16];
    std::snprintf(highest, sizeof(highest), "%llX", static_cast<unsigned long long>(range.highest));
    std::snprintf(beyond, sizeof(beyond), "%llX",
                  static_cast<unsigned long long>(range.highest + 16));
    struct Case {
        std::string address;
        const char* title;  // of the one message, or nullptr for none
        const char* message;
    };
    const std::vector<Case> cases = {
        {"432100000000", nullptr, nullptr},
        {"3FFFF0", "範囲エラー", "アドレスの範囲が正しくありません"},
        {"7FFFFBF0", "", ""},
        // Whatever lies at the last start, the test lets it through to the read.
        {highest, "", ""},
        {beyond, "範囲エラー", "アドレスの範囲が正しくありません"},
        {"43210000000F", "入力エラー", "アドレスの下１桁は「０」にしてください。"},
    };
    for (const Case& c : cases) {
        controls_->address.SetText(c.address);
        controls_->bytes.SetText("1024");
        MessageAnswerer answerer;
        testsupport::Click(controls_->dump);
        testsupport::ProcessEvents();
        if (c.title == nullptr) {
            EXPECT_TRUE(answerer.seen.empty()) << c.address;
            EXPECT_EQ(window_->state().AddressText, c.address);
        } else if (*c.title == '\0') {
            // The read's own message, if any: never the range test's.
            EXPECT_EQ(window_->state().AddressText, c.address);
            for (const auto& seen : answerer.seen) {
                EXPECT_NE(seen.title, "範囲エラー") << c.address;
            }
        } else {
            ASSERT_EQ(answerer.seen.size(), 1U) << c.address;
            EXPECT_EQ(answerer.seen[0].title, c.title) << c.address;
            EXPECT_EQ(answerer.seen[0].text, c.message) << c.address;
            EXPECT_EQ(FocusedName(*window_), "txtAddress") << c.address;
        }
    }
}

}  // namespace

namespace {

// Where every control of the dump window stands, and its client area.
[[nodiscard]] std::vector<testsupport::PixelRect> LayoutOf(const toolkit::Window& window) {
    std::vector<testsupport::PixelRect> places{testsupport::ClientAreaOf(window)};
    for (const toolkit::Control* control : window.controls()) {
        places.push_back(testsupport::PlaceOf(*control));
    }
    return places;
}

// Each label shows its one line whole, in whatever face stands in for the one it was laid out
// for: with 8-digit addresses, and with 12-digit ones before and after the window grows.
TEST_F(DumpWindowMenu, EveryLabelShowsItsTextWhole) {
    const auto expectWhole = [&](const char* when) {
        for (const char* name : {"lbl00", "lbl01", "lbl02", "lbl03", "lbl04"}) {
            const auto& label = testsupport::Find<toolkit::Label>(*window_, name);
            EXPECT_TRUE(testsupport::TextShownWhole(label))
                << name << " " << when << ": " << label.Caption();
        }
    };
    expectWhole("with 8 digits");
    if (!kWideBuild) {
        return;
    }
    testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
    testsupport::ProcessEvents();
    ASSERT_TRUE(FindMenuItem(*window_, kWide).IsChecked());
    expectWhole("with 12 digits");
    testsupport::Click(controls_->dump);
    testsupport::ProcessEvents();
    ASSERT_EQ(window_->state().AddressText, "400000");
    expectWhole("with 12 digits, dumped");
}

// With wide addresses the listing box, its window and the address box grow to show their
// lines and addresses whole; back at 8 digits, everything stands where it stood.
TEST_F(DumpWindowMenu, WideAddressesAreShownWholeAndTheNarrowLayoutComesBackAsItWas) {
    if (!kWideBuild) {
        GTEST_SKIP() << "the 32-bit fixture has no block above 4 GB";
    }
    const std::vector<testsupport::PixelRect> narrow = LayoutOf(*window_);
    controls_->address.SetText("7FFFFBF0");
    EXPECT_TRUE(testsupport::TextShownWhole(controls_->address));
    EXPECT_FALSE(testsupport::HorizontalBarShown(controls_->listing));

    OpenMap();
    const int high = RowAt(fixture::kHighBase);
    ASSERT_GE(high, 0);
    SelectByKeys(high);
    testsupport::Press(Key::Return);
    testsupport::ProcessEvents();
    ASSERT_EQ(controls_->address.Text(), "432100000000");
    ASSERT_EQ(controls_->listing.LineCount(), static_cast<int>(fixture::kHighSize / 16));
    EXPECT_FALSE(testsupport::HorizontalBarShown(controls_->listing))
        << "the 12-digit lines are wider than the box";
    EXPECT_TRUE(testsupport::TextShownWhole(controls_->address))
        << "the 12-digit address is cut in its box";
    // The box's right edge stays inside the window.
    const testsupport::PixelRect box = testsupport::PlaceOf(controls_->listing);
    EXPECT_LE(box.left + box.width, testsupport::ClientAreaOf(*window_).width);
    const testsupport::PixelRect entry = testsupport::PlaceOf(controls_->address);
    EXPECT_LE(entry.left + entry.width,
              testsupport::PlaceOf(*testsupport::FindControl(*window_, "lbl03")).left);

    // Off again, and a dump of 8 digits.
    testsupport::Activate(*window_);
    testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
    testsupport::ProcessEvents();
    ASSERT_FALSE(FindMenuItem(*window_, kWide).IsChecked());
    controls_->address.SetText("400000");
    controls_->bytes.SetText("1024");
    testsupport::Click(controls_->dump);
    testsupport::ProcessEvents();
    ASSERT_EQ(controls_->listing.LineCount(), 64);
    EXPECT_EQ(LayoutOf(*window_), narrow);
}

constexpr std::array<const char*, 5> kLabels = {"lbl00", "lbl01", "lbl02", "lbl03", "lbl04"};

// Where what is shown of `now` first differs from `before`, column and row, or nothing.
[[nodiscard]] std::string FirstDifference(const testsupport::ShownImage& before,
                                          const testsupport::ShownImage& now) {
    if (before.width != now.width || before.height != now.height) {
        return "shown " + std::to_string(now.width) + "x" + std::to_string(now.height) + ", was " +
               std::to_string(before.width) + "x" + std::to_string(before.height);
    }
    for (int x = 0; x < now.width; ++x) {
        for (int y = 0; y < now.height; ++y) {
            const auto at = static_cast<std::size_t>(y * now.width + x);
            if (before.pixels[at] != now.pixels[at]) {
                return "first differs at column " + std::to_string(x) + ", row " +
                       std::to_string(y);
            }
        }
    }
    return {};
}

// The first column of the label's area with ink: a pixel other than the background at its
// top left corner, where no stroke of its one line falls.
[[nodiscard]] int FirstInkedColumn(const testsupport::ShownImage& shown) {
    for (int x = 0; x < shown.width; ++x) {
        for (int y = 0; y < shown.height; ++y) {
            if (shown.pixels[static_cast<std::size_t>(y * shown.width + x)] != shown.pixels[0]) {
                return x;
            }
        }
    }
    return shown.width;
}

// Wide addresses on and off again from the menu: every control stands where it stood, and each
// label is drawn as it was at first, from its first character on: as shown, once the window
// has painted itself anew, and after a dump.
TEST_F(DumpWindowMenu, AfterWideAddressesOnAndOffEveryLabelIsDrawnAsAtFirst) {
    if (!kWideBuild) {
        GTEST_SKIP() << "a 32-bit build reaches no wide address";
    }
    const auto drawn = [&](bool repainted) {
        std::vector<testsupport::ShownImage> shown;
        for (const char* name : kLabels) {
            shown.push_back(
                testsupport::ShownPixels(*testsupport::FindControl(*window_, name), repainted));
        }
        return shown;
    };
    const std::vector<testsupport::PixelRect> narrow = LayoutOf(*window_);
    const std::vector<testsupport::ShownImage> atFirst = drawn(true);
    const auto& note = testsupport::Find<toolkit::Label>(*window_, "lbl03");
    // Its text starts at its left edge: ink within the first character's half.
    ASSERT_LT(FirstInkedColumn(atFirst[3]), testsupport::PlaceOf(note).height / 2)
        << "the note is not drawn from its first character at first";

    for (const bool wide : {true, false}) {
        testsupport::Activate(*window_);
        testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
        testsupport::ProcessEvents();
        ASSERT_EQ(FindMenuItem(*window_, kWide).IsChecked(), wide);
    }
    EXPECT_EQ(LayoutOf(*window_), narrow);
    const auto expectAsAtFirst = [&](const char* when, bool repainted) {
        const std::vector<testsupport::ShownImage> now = drawn(repainted);
        for (std::size_t at = 0; at < kLabels.size(); ++at) {
            EXPECT_EQ(FirstDifference(atFirst[at], now[at]), "") << kLabels[at] << " " << when;
        }
        EXPECT_LT(FirstInkedColumn(now[3]), testsupport::PlaceOf(note).height / 2)
            << "the note " << when << " starts further in: " << note.Caption();
    };
    expectAsAtFirst("as shown", false);
    expectAsAtFirst("painted anew", true);
    controls_->address.SetText("400000");
    controls_->bytes.SetText("1024");
    testsupport::Click(controls_->dump);
    testsupport::ProcessEvents();
    ASSERT_EQ(controls_->listing.LineCount(), 64);
    // The dump button, which the address label reaches under, looks as it did at first.
    controls_->address.Focus();
    testsupport::ProcessEvents();
    expectAsAtFirst("after a dump", false);
}

}  // namespace

namespace {

using testsupport::PixelRect;

[[nodiscard]] std::int64_t Shared(const PixelRect& a, const PixelRect& b) {
    const std::int64_t width =
        std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const std::int64_t height =
        std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// Whether the screen has room for `window` on some side of `main`.
[[nodiscard]] bool RoomBeside(const PixelRect& window, const PixelRect& main,
                              const PixelRect& work) {
    return main.left + main.width + window.width <= work.left + work.width ||
           main.left - window.width >= work.left ||
           main.top + main.height + window.height <= work.top + work.height ||
           main.top - window.height >= work.top;
}

// The map opens beside the dump window, on the screen and clear of the window where the screen
// has room, never over the whole listing; after a pick, from wherever the user put it over the
// listing, it gives the new listing way again. Put elsewhere, it stays.
TEST_F(DumpWindowMenu, TheMapStandsBesideTheDumpWindowAndGivesItsListingWay) {
    OpenMap();
    const PixelRect work = testsupport::WorkAreaOf(*window_);
    const PixelRect main = testsupport::ScreenPlaceOf(*window_);
    const PixelRect listing = testsupport::ScreenPlaceOf(controls_->listing);
    const PixelRect beside = testsupport::ScreenPlaceOf(*Map());
    const auto sensiblyPlaced = [&](const PixelRect& map) {
        if (map.width <= work.width) {
            EXPECT_GE(map.left, work.left);
            EXPECT_LE(map.left + map.width, work.left + work.width);
        }
        if (map.height <= work.height) {
            EXPECT_GE(map.top, work.top);
            EXPECT_LE(map.top + map.height, work.top + work.height);
        }
        if (RoomBeside(map, main, work)) {
            EXPECT_EQ(Shared(map, main), 0);
        }
        EXPECT_LT(Shared(map, listing), Shared(listing, listing)) << "the map hides the listing";
    };
    sensiblyPlaced(beside);

    testsupport::MoveWindowTo(*Map(), listing.left, listing.top);
    ASSERT_GT(Shared(testsupport::ScreenPlaceOf(*Map()), listing), 0);
    const int known = RowAt(fixture::kKnownBase);
    ASSERT_GE(known, 0);
    SelectByKeys(known);
    testsupport::Press(Key::Return);
    testsupport::ProcessEvents();
    ASSERT_EQ(window_->state().AddressText, "20000000");
    EXPECT_TRUE(Map()->IsVisible());
    EXPECT_EQ(testsupport::ScreenPlaceOf(*Map()), beside);
    sensiblyPlaced(testsupport::ScreenPlaceOf(*Map()));
    EXPECT_EQ(FocusedName(*window_), "cmdDump");

    // Clear of the listing, if only just, the map stays where the user put it, through a pick
    // and a new opening.
    const PixelRect below{beside.left, listing.top + listing.height, beside.width, beside.height};
    ASSERT_NE(below, beside);
    testsupport::MoveWindowTo(*Map(), below.left, below.top);
    testsupport::Activate(*Map());
    testsupport::Press(Key::Return);
    testsupport::ProcessEvents();
    EXPECT_EQ(testsupport::ScreenPlaceOf(*Map()), below);
    testsupport::CloseBox(*Map());
    testsupport::ProcessEvents();
    OpenMap();
    EXPECT_EQ(testsupport::ScreenPlaceOf(*Map()), below);
}

// The dump window grown for 12-digit lines under the map the user put at its right: the map
// gives way, to where a pick would take it.
TEST_F(DumpWindowMenu, TheMapGivesWayWhenTheDumpWindowGrows) {
    if (!kWideBuild) {
        GTEST_SKIP() << "a 32-bit build reaches no wide address";
    }
    // The window grows at the first dump with 12 digits.
    testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
    testsupport::ProcessEvents();
    ASSERT_TRUE(FindMenuItem(*window_, kWide).IsChecked());
    OpenMap();
    const PixelRect narrow = testsupport::ScreenPlaceOf(*window_);
    const PixelRect against{narrow.left + narrow.width, narrow.top, 0, 0};
    testsupport::MoveWindowTo(*Map(), against.left, against.top);
    testsupport::Click(controls_->dump);
    testsupport::ProcessEvents();
    ASSERT_GT(testsupport::ScreenPlaceOf(*window_).width, narrow.width);
    const PixelRect grown = testsupport::ScreenPlaceOf(*Map());
    EXPECT_TRUE(Map()->IsVisible());
    EXPECT_NE(grown.left, against.left) << "the map stays over the grown window";

    // Back against the old edge, over the grown listing, a pick takes it to the same place.
    testsupport::MoveWindowTo(*Map(), against.left, against.top);
    ASSERT_NO_FATAL_FAILURE(PickWithReturn());
    EXPECT_EQ(testsupport::ScreenPlaceOf(*Map()), grown);
}

// Where the dump window stands so close to the right edge of the screen that its 12-digit
// lines would take it past the edge, and the 12 digits turned on from its menu.
class DumpWindowAtTheRightEdge : public DumpWindowMenu {
protected:
    void SetUp() override {
        DumpWindowMenu::SetUp();
        if (!kWideBuild) {
            GTEST_SKIP() << "a 32-bit build reaches no wide address";
        }
        work_ = testsupport::WorkAreaOf(*window_);
        const PixelRect narrow = testsupport::ScreenPlaceOf(*window_);
        testsupport::MoveWindowTo(*window_, work_.left + work_.width - narrow.width - kGap,
                                  work_.top + kGap);
        before_ = testsupport::ScreenPlaceOf(*window_);
        ASSERT_EQ(before_.left + before_.width, work_.left + work_.width - kGap)
            << "the window did not go where it was put";
        testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
        testsupport::ProcessEvents();
        ASSERT_TRUE(FindMenuItem(*window_, kWide).IsChecked());
    }

    // The window grows at the first dump with 12 digits.
    void DumpWide() {
        testsupport::Click(controls_->dump);
        testsupport::ProcessEvents();
        ASSERT_EQ(window_->state().AddressText, "400000");
        ASSERT_GT(testsupport::ScreenPlaceOf(*window_).width, before_.width + kGap)
            << "the window grew too little to reach the edge";
    }

    [[nodiscard]] bool InWorkArea(const PixelRect& place) const {
        return place.left >= work_.left && place.top >= work_.top &&
               place.left + place.width <= work_.left + work_.width &&
               place.top + place.height <= work_.top + work_.height;
    }

    static constexpr int kGap = 10;
    PixelRect work_{};
    PixelRect before_{};
};

// Grown there, the window moves left by just what keeps its right edge on the screen, with its
// buttons in sight; back at 8 digits it keeps its new place.
TEST_F(DumpWindowAtTheRightEdge, TheGrownWindowMovesLeftToStayOnTheScreen) {
    DumpWide();
    const PixelRect grown = testsupport::ScreenPlaceOf(*window_);
    EXPECT_EQ(grown.left + grown.width, work_.left + work_.width);
    EXPECT_EQ(grown.top, before_.top);
    EXPECT_TRUE(InWorkArea(grown));
    for (const toolkit::CommandButton* button :
         {&controls_->dump, &controls_->cancel, &controls_->end}) {
        EXPECT_TRUE(InWorkArea(testsupport::ScreenPlaceOf(*button))) << button->Caption();
    }

    testsupport::PressAll({Typed("v", {.alt = true}), Typed("w")});
    testsupport::ProcessEvents();
    ASSERT_FALSE(FindMenuItem(*window_, kWide).IsChecked());
    testsupport::Click(controls_->dump);
    testsupport::ProcessEvents();
    const PixelRect narrow = testsupport::ScreenPlaceOf(*window_);
    EXPECT_EQ(narrow, (PixelRect{grown.left, grown.top, before_.width, before_.height}));
}

// The map the user put just left of the window, clear of its listing, is over it once the
// window has grown and moved: it gives way, to where a pick would take it.
TEST_F(DumpWindowAtTheRightEdge, TheMapGivesWayToTheListingWhereTheWindowMoved) {
    OpenMap();
    const int width = testsupport::ScreenPlaceOf(*Map()).width;
    testsupport::MoveWindowTo(*Map(), before_.left - width, before_.top);
    const PixelRect against = testsupport::ScreenPlaceOf(*Map());
    ASSERT_FALSE(Map()->Covers(controls_->listing));
    DumpWide();
    const PixelRect gaveWay = testsupport::ScreenPlaceOf(*Map());
    EXPECT_NE(gaveWay, against) << "the map stays over the moved window's listing";

    testsupport::MoveWindowTo(*Map(), before_.left - width, before_.top);
    ASSERT_EQ(testsupport::ScreenPlaceOf(*Map()), against);
    ASSERT_TRUE(Map()->Covers(controls_->listing));
    ASSERT_NO_FATAL_FAILURE(PickWithReturn());
    EXPECT_EQ(testsupport::ScreenPlaceOf(*Map()), gaveWay);
}

}  // namespace

namespace {

// A region that comes below those in sight moves them all a row down: the map taken afresh
// finds the selected region and the rows in sight again by their addresses, not their rows.
TEST(DumpWindowMenuOfAProcessWhoseRegionsChange, TheMapTakenAfreshFollowsTheRegionsToTheirRows) {
    // The test's own process, where regions can be made between two looks at the map.
    const FixedPid source(testsupport::CurrentProcessId());
    std::unique_ptr<view::frmProcessView> window;
    {
        // Whatever lies at 00400000 here, the first dump may find nothing to read.
        MessageAnswerer answerer;
        window = OpenView(source);
    }
    testsupport::Find<toolkit::TextBox>(*window, "txtAddress").Focus();
    testsupport::PressAll({Pressed(Key::Alt), Typed("v"), Typed("m")});
    testsupport::ProcessEvents();
    view::frmMemoryMap* map = window->memoryMap();
    ASSERT_TRUE(map != nullptr && map->IsVisible());
    auto& list = testsupport::Find<toolkit::ListView>(*map, "lvwRegions");
    testsupport::Press(Key::End);
    for (int row = 0; row < 5; ++row) {
        testsupport::Press(Key::Up);
    }
    ASSERT_GT(list.TopRow(), 0) << "the map is too short to scroll";
    const std::uint64_t selected = map->map()->region(list.SelectedIndex()).start;
    const std::uint64_t top = map->map()->region(list.TopRow()).start;
    // Low, below every region in sight.
    constexpr std::uint64_t kLow = 0x1000'0000;
    ASSERT_LT(kLow, top);
    const testsupport::OwnRegion added(kLow, 0x10000);
    ASSERT_EQ(added.address(), kLow) << "no region could be made at " << std::hex << kLow;

    testsupport::Click(testsupport::Find<toolkit::CommandButton>(*map, "cmdRefresh"));
    testsupport::ProcessEvents();
    ASSERT_TRUE(map->map().has_value());
    ASSERT_GE(list.SelectedIndex(), 0);
    EXPECT_EQ(map->map()->region(list.SelectedIndex()).start, selected);
    ASSERT_GE(list.TopRow(), 0);
    EXPECT_EQ(map->map()->region(list.TopRow()).start, top);
}

}  // namespace
