// The dump window against a real target process.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "fake_services.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "label.h"
#include "view_test_support.h"

using testsupport::ExpectedListing;
using testsupport::FixedPid;
using testsupport::FocusedName;
using testsupport::KnownHex;
using testsupport::MessageAnswerer;
using testsupport::OpenView;
using testsupport::ViewControls;

namespace {

// Shared fixture for the tests that need a live process: the suite supplies `target_`, and each
// test asks for a fresh source that names it. Tests that need a process to be refused, replaced or
// unmapped use the plain `DumpWindowFocus` and `DumpWindowTarget` suites with fake services
// instead.
class DumpWindow : public testsupport::TargetSuite {
protected:
    // Returned by value, so the test holds it in a local declared before the window; locals are
    // destroyed in reverse order, so the source outlives the window built on it.
    static FixedPid TargetPid() { return FixedPid(target_->pid()); }
};

TEST_F(DumpWindow, LoadsWithTheListingOfTheTargetsBytesAtTheDefaultAddress) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    const ViewControls controls(*window);

    // The expected bytes are fetched through the target's process ID rather than taken from the
    // window, so the listing and `HexText` are both checked against something the window did not
    // produce.
    const std::string image = testsupport::ImageHex(target_->pid(), 1024);
    EXPECT_EQ(controls.listing.Text(), ExpectedListing(fixture::kImageBase, image));
    // The default 1024 bytes at 16 bytes to a line make 64 lines, with no empty line counted after
    // the last.
    EXPECT_EQ(controls.listing.LineCount(), 64);
    EXPECT_TRUE(controls.listing.IsVisible());
    EXPECT_EQ(controls.dump.Caption(), "再ダンプ");
    EXPECT_TRUE(controls.dump.IsEnabled());
    EXPECT_FALSE(controls.cancel.IsEnabled());
    EXPECT_FALSE(testsupport::BusyPointerSet(*window));
    EXPECT_FALSE(testsupport::BusyPointerOver(controls.listing));
    EXPECT_EQ(FocusedName(*window), "rtxtProcessDump");
    EXPECT_EQ(controls.address.Text(), "400000");
    EXPECT_EQ(controls.bytes.Text(), "1024");

    const view::DumpState& state = window->state();
    EXPECT_EQ(state.TargetPid, target_->pid());
    EXPECT_EQ(state.AddressText, "400000");
    EXPECT_EQ(state.ByteCount, 1024);
    // The state keeps bare hex digits, two to a byte, without the addresses and spacing of the
    // listing: 1024 bytes are 2048 characters.
    EXPECT_EQ(state.HexText, image);
    EXPECT_FALSE(state.CancelRequested);
}

// Typing in the listing is undone a run at a time, whatever the key filter made of the keys.
TEST_F(DumpWindow, CtrlZTakesBackARunOfTypingInTheListingAndAgainPutsItBack) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    const ViewControls controls(*window);
    const std::string listing = controls.listing.Text();
    // Sent as a key press, so it goes to whichever control has the focus; the focus check below
    // must hold before the first use.
    const auto undo = [] { testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "z"}); };
    // Whether the listing is the dump followed by `typed`; else its end is told.
    const auto ends = [&](const std::string& typed) -> testing::AssertionResult {
        const std::string text = controls.listing.Text();
        if (text == listing + typed) {
            return testing::AssertionSuccess();
        }
        // On a mismatch the last four characters of the dump are shown along with whatever follows
        // them. The `std::min` matters because `substr` throws when its start lies past the end,
        // as it would if an undo had removed part of the dump itself.
        return testing::AssertionFailure()
               << "the listing ends in \"" << text.substr(std::min(text.size(), listing.size() - 4))
               << "\"";
    };
    ASSERT_EQ(FocusedName(*window), "rtxtProcessDump");
    // Ctrl+End puts the caret after the dump, since `ends` compares against the dump followed by
    // the typed text.
    testsupport::Press(testsupport::Key::End, {.ctrl = true});

    // The key filter turns the lower-case letters into capitals, so what is typed differs from
    // what is inserted. The five keys must still make up one undo step.
    testsupport::Type("abc12");
    ASSERT_TRUE(ends("ABC12"));
    undo();
    EXPECT_TRUE(ends(""));
    // A second Ctrl+Z undoes the first undo rather than going further back, so the two states
    // alternate: "" and then "ABC12" again.
    undo();
    EXPECT_TRUE(ends("ABC12"));

    // The caret is put at the end afresh, so that the Backspaces take away "2" and then "1"
    // wherever the undo left it.
    testsupport::Press(testsupport::Key::End, {.ctrl = true});
    testsupport::Press(testsupport::Key::Backspace);
    testsupport::Press(testsupport::Key::Backspace);
    ASSERT_TRUE(ends("ABC"));
    // Both deletions come back in one step: deleting forms a run just as typing does, and it is
    // separate from the typing before it, or "ABC" would vanish as well.
    undo();
    EXPECT_TRUE(ends("ABC12"));
}

TEST_F(DumpWindow, IsLaidOutInTwips) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    EXPECT_EQ(window->Caption(), "ダンプリスト");
    EXPECT_EQ(testsupport::ClientAreaOf(*window), (testsupport::PixelRect{0, 0, 670, 534}));

    // Each place is left, top, width and height in pixels, relative to the client area. For
    // example, `cmdEnd` ends at 512 + 145 = 657 across and 488 + 41 = 529 down, inside the 670 by
    // 534 client area.
    const std::map<std::string, testsupport::PixelRect> places = {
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
        const toolkit::Control* control = testsupport::FindControl(*window, name);
        // A missing control must stop the test here, because the next line dereferences the
        // pointer.
        ASSERT_NE(control, nullptr) << name;
        EXPECT_EQ(testsupport::PlaceOf(*control), place) << name;
    }
}

// Tab visits the controls that can take the focus now, in the window's tab order.
std::vector<std::string> TabWalk(const toolkit::Window& window, int presses) {
    // The walk begins at whatever has the focus, and that starting control is not recorded; the
    // first entry is where the first Tab leads. Events are processed after each press so that the
    // focus has settled before its name is read.
    std::vector<std::string> visited;
    for (int i = 0; i < presses; ++i) {
        testsupport::Press(testsupport::Key::Tab);
        testsupport::ProcessEvents();
        visited.push_back(FocusedName(window));
    }
    return visited;
}

TEST_F(DumpWindow, TabFollowsTheTabOrderPastWhatCannotTakeTheFocus) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    window->SetWritingRunLimit(1);
    const ViewControls controls(*window);
    // Idle: キャンセル is disabled.
    EXPECT_EQ(TabWalk(*window, 6),
              (std::vector<std::string>{"txtAddress", "txtBytes", "cmdDump", "cmdEnd", "updBytes",
                                        "rtxtProcessDump"}));

    // During a re-dump the listing is hidden, 再ダンプ disabled and キャンセル enabled.
    std::vector<std::string> duringDump;
    // The callback has to be registered before the click on 再ダンプ, because that click returns only
    // when the dump is over. It focuses the address box first to give the walk a known start, and
    // cancels at the end so that the rest need not be written.
    testsupport::OnceWriting(controls.dump, [&] {
        controls.address.Focus();
        duringDump = TabWalk(*window, 5);
        testsupport::Click(controls.cancel);
    });
    controls.address.SetText("40000000");
    // 1048576 bytes are 65536 lines of 16 bytes, enough writing for the walk to take place while
    // the dump is still under way.
    controls.bytes.SetText("1048576");
    testsupport::Click(controls.dump);
    // Five controls can take the focus now, so five presses end at `txtAddress`, where the walk
    // began. キャンセル shows up between the spinner and the hidden listing, its place in the tab
    // order.
    EXPECT_EQ(duringDump, (std::vector<std::string>{"txtBytes", "cmdEnd", "updBytes", "cmdCancel",
                                                    "txtAddress"}));
}

// What a key press does in the control that has the focus: the text that typing 5 leaves in an
// emptied box, or the count that the up arrow on the spinner leaves in the byte-count box.
std::string KeyEffect(const toolkit::Window& window, toolkit::Control& control) {
    // The control's type decides which effect is measured. Whatever is neither kind of text box is
    // taken to be the spinner, so a caller must not pass a button. The keys go to the focused
    // control, not to `control`, which is how a wrongly placed focus is noticed.
    if (auto* box = dynamic_cast<toolkit::TextBox*>(&control)) {
        box->SetText("");
        testsupport::Type("5");
        return box->Text();
    }
    if (auto* listing = dynamic_cast<toolkit::RichTextBox*>(&control)) {
        listing->SetText("");
        testsupport::Type("5");
        return listing->Text();
    }
    auto& bytes = testsupport::Find<toolkit::TextBox>(window, "txtBytes");
    bytes.SetText("1024");
    // One step up doubles the count here: from 1024 the table below expects 2048. The box is set
    // to 1024 first so that the result does not depend on earlier cases.
    testsupport::Press(testsupport::Key::Up);
    return bytes.Text();
}

// Disabling or hiding the control that has the focus moves it on, as Tab would, to the next
// control that can take it, which then gets the keys.
TEST_F(DumpWindow, TheFocusMovesOnFromAControlThatIsDisabledOrHidden) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    struct Case {
        const char* what;
        std::vector<const char*> disabledBefore;
        const char* focused;
        bool hide;  // hidden rather than disabled
        const char* next;
        const char* effect;  // of a key there
    };
    // Cases may skip more than one control. In "round to the first", the spinner is disabled,
    // キャンセル after it is disabled already, and the order then wraps to the listing. In "past a
    // disabled box", hiding the listing would lead to `txtAddress`, but that is disabled, so
    // `txtBytes` is next.
    const Case cases[] = {
        {"a disabled box", {}, "txtAddress", false, "txtBytes", "5"},
        {"the hidden listing", {}, "rtxtProcessDump", true, "txtAddress", "5"},
        {"past a disabled box", {"txtAddress"}, "rtxtProcessDump", true, "txtBytes", "5"},
        {"a disabled button", {}, "cmdEnd", false, "updBytes", "2048"},
        {"round to the first", {}, "updBytes", false, "rtxtProcessDump", "5"},
        {"a hidden spinner", {}, "updBytes", true, "rtxtProcessDump", "5"},
    };
    for (const Case& c : cases) {
        for (const char* name : c.disabledBefore) {
            testsupport::FindControl(*window, name)->SetEnabled(false);
        }
        toolkit::Control& focused = *testsupport::FindControl(*window, c.focused);
        focused.Focus();
        testsupport::ProcessEvents();
        // The case proves nothing unless the focus really was on the control about to be disabled
        // or hidden, so a failure here ends the test.
        ASSERT_EQ(FocusedName(*window), c.focused) << c.what;
        if (c.hide) {
            focused.SetVisible(false);
        } else {
            focused.SetEnabled(false);
        }
        testsupport::ProcessEvents();

        EXPECT_EQ(FocusedName(*window), c.next) << c.what;
        EXPECT_EQ(KeyEffect(*window, *testsupport::FindControl(*window, c.next)), c.effect)
            << c.what;
        // Puts back the idle state for the next case: everything shown, and everything enabled but
        // キャンセル. The focus is left where it is, since each case sets its own.
        for (toolkit::Control* control : window->controls()) {
            control->SetEnabled(control->Name() != "cmdCancel");
            control->SetVisible(true);
        }
    }

    // In a window not yet shown, the focus it gets when shown moves on the same way.
    view::frmProcessView unshown(source);
    // Here the focus is requested and its control disabled before the window is shown, so the move
    // has to be made when the window first hands out the focus, not in answer to a change on
    // screen.
    toolkit::Control& address = *testsupport::FindControl(unshown, "txtAddress");
    address.Focus();
    address.SetEnabled(false);
    unshown.Show();
    testsupport::Activate(unshown);
    EXPECT_EQ(FocusedName(unshown), "txtBytes");
    EXPECT_EQ(KeyEffect(unshown, *testsupport::FindControl(unshown, "txtBytes")), "5");
}

TEST_F(DumpWindow, TheListingAndItsHeaderShareOneFixedPitchFont) {
    const FixedPid source = TargetPid();
    const auto window = OpenView(source);
    const auto listing = testsupport::FontOf(ViewControls(*window).listing);
    const auto header = testsupport::FontOf(*testsupport::FindControl(*window, "lbl01"));
    EXPECT_EQ(listing.face, header.face);
    EXPECT_DOUBLE_EQ(listing.points, header.points);
    // 14.25 points are 19 pixels at 96 dots per inch (14.25 × 96 / 72), and the 11.25 points of
    // the address box are 15. The tolerance allows for rounding in the toolkit's font sizes.
    EXPECT_NEAR(listing.points, 14.25, 0.01);
    EXPECT_TRUE(listing.fixedPitch);
    // Only the face is compared for these; their size may differ from the listing's, as the
    // address box shows.
    for (const char* name : {"lbl00", "lbl02", "txtAddress", "lbl03", "lbl04", "txtBytes"}) {
        EXPECT_EQ(testsupport::FontOf(*testsupport::FindControl(*window, name)).face, listing.face)
            << name;
    }
    EXPECT_NEAR(testsupport::FontOf(*testsupport::FindControl(*window, "txtAddress")).points, 11.25,
                0.01);
}

TEST_F(DumpWindow, WhileWritingTheListingIsHiddenAndTheWindowBusy) {
    const FixedPid source = TargetPid();
    view::frmProcessView window(source);
    const ViewControls controls(window);
    bool observed = false;
    // Queued before `Show`, which makes the first dump before it returns, so the callback runs in
    // the middle of the writing. `OpenView` would hand the window over too late for this.
    testsupport::Later(0, [&] {
        observed = true;
        EXPECT_FALSE(controls.listing.IsVisible());
        EXPECT_EQ(controls.dump.Caption(), "読み込み中です・・・");
        EXPECT_FALSE(controls.dump.IsEnabled());
        EXPECT_TRUE(testsupport::BusyPointerSet(window));
        EXPECT_TRUE(testsupport::BusyPointerOver(controls.address));
        EXPECT_TRUE(testsupport::BusyPointerOver(controls.listing));
        EXPECT_TRUE(testsupport::BusyPointerOver(controls.end));
        EXPECT_FALSE(controls.cancel.IsEnabled());  // the first dump cannot be cancelled
    });
    window.Show();
    // Without this check the test would pass with none of the expectations in the callback having
    // run.
    EXPECT_TRUE(observed);
    EXPECT_FALSE(testsupport::BusyPointerOver(controls.address));
    EXPECT_FALSE(testsupport::BusyPointerOver(controls.listing));
}

TEST_F(DumpWindow, AFailedFirstReadIsReportedBeforeTheWindowOpensEmpty) {
    struct Case {
        std::int32_t pid;
        const char* message;
        const char* title;
    };
    // The unused ID makes the open fail. The test program's own ID can be opened, but normally has
    // nothing at the default address, so there the read fails.
    const Case cases[] = {
        {testsupport::UnusedProcessId(), "プロセスのオープンに失敗しました", "オープンエラー"},
        {testsupport::CurrentProcessId(), "メモリデータの読み込みに失敗しました", "リードエラー"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        // The tests themselves have nothing mapped at the default address, but where they do
        // (Wine maps the low addresses; a 32-bit test program is loaded there) the read case
        // cannot be shown with them.
        std::string hex;
        // Tries the same read the window will make, 1024 bytes at 400000, and leaves the case out
        // unless it fails in the way the case expects.
        if (c.pid == testsupport::CurrentProcessId() &&
            ProcessOperation::ReadMemory(c.pid, "400000", 1024, hex) !=
                ProcessOperation::ReadResult::ReadFailed) {
            skipped = "the test program has memory at 00400000 here";
            continue;
        }
        // Must exist before the window opens: the message box appears during loading and has to be
        // answered for `OpenView` to go on.
        MessageAnswerer answerer;
        const FixedPid source(c.pid);
        const auto window = OpenView(source);
        const ViewControls controls(*window);
        testsupport::ProcessEvents();

        ASSERT_EQ(answerer.seen.size(), 1u) << c.title;
        EXPECT_EQ(answerer.seen[0].text, c.message);
        EXPECT_EQ(answerer.seen[0].title, c.title);
        EXPECT_TRUE(answerer.seen[0].warningIcon);
        EXPECT_TRUE(answerer.seen[0].okOnly);
        // The message came up while the window was not yet on screen, as the error is reported
        // before the empty window opens.
        EXPECT_FALSE(answerer.seen[0].ownerShown);

        EXPECT_TRUE(window->IsVisible());
        EXPECT_TRUE(controls.listing.IsVisible());
        EXPECT_EQ(controls.listing.Text(), "");
        EXPECT_EQ(controls.address.Text(), "400000");
        EXPECT_EQ(controls.bytes.Text(), "1024");
        EXPECT_EQ(controls.dump.Caption(), "再ダンプ");
        EXPECT_TRUE(controls.dump.IsEnabled());
        EXPECT_FALSE(controls.cancel.IsEnabled());
        EXPECT_FALSE(testsupport::BusyPointerSet(*window));
        EXPECT_EQ(window->state().HexText, "");
    }
    // `GTEST_SKIP` returns from the test, so it waits until the loop is done; skipping inside the
    // loop would drop the cases still to come.
    if (!skipped.empty()) {
        GTEST_SKIP() << "the read case: " << skipped;
    }
}

// After a failed first read the window opens empty, with the listing box ready for typing.
TEST(DumpWindowFocus, AfterAFailedFirstReadTheListingBoxHasTheFocus) {
    testsupport::FakeServices fake;
    constexpr std::uint32_t kRefused = 8;
    constexpr std::uint32_t kUnmapped = 9;
    fake.refused.insert(kRefused);
    // The one mapped region starts at 0x10000000, far from the default 0x00400000, so this process
    // opens but the read finds nothing.
    fake.processes[kUnmapped] = {{0x10000000, std::vector<std::uint8_t>(1024, 0x5A), true}};
    constexpr std::uint64_t kStarted = 100;
    // The start time has to match the one given to the source below; otherwise the process would
    // count as a different one and give an open error instead of the read error wanted.
    fake.startTimes[kUnmapped] = kStarted;
    const std::pair<std::uint32_t, const char*> cases[] = {
        {kRefused, "オープンエラー"},
        {kUnmapped, "リードエラー"},
    };
    for (const auto& [pid, title] : cases) {
        MessageAnswerer answerer;
        const FixedPid source(static_cast<std::int32_t>(pid), kStarted);
        view::frmProcessView window(source, fake);
        window.Show();
        testsupport::Activate(window);
        const ViewControls controls(window);
        ASSERT_EQ(answerer.seen.size(), 1u) << title;
        EXPECT_EQ(answerer.seen[0].title, title);

        EXPECT_EQ(FocusedName(window), "rtxtProcessDump") << title;
        // Typing without a click first shows that the keys really reach the listing box; the key
        // filter makes "a0" into "A0".
        testsupport::Type("a0");
        testsupport::ProcessEvents();
        EXPECT_EQ(controls.listing.Text(), "A0") << title;
    }
}

// A process ID the kernel has handed to a new process names someone else: a re-dump then
// answers as for a process that cannot be opened, and keeps the listing of the real target.
TEST(DumpWindowTarget, ADumpOfAProcessThatIsNoLongerTheTargetIsAnOpenError) {
    testsupport::FakeServices fake;
    constexpr std::uint32_t kPid = 8;
    // 2048 bytes are mapped so that the later re-dump of 2048 bytes could succeed; what makes it
    // fail is then the changed start time alone.
    fake.processes[kPid] = {{0x00400000, std::vector<std::uint8_t>(2048, 0x5A), true}};
    fake.startTimes[kPid] = 100;
    const FixedPid source(static_cast<std::int32_t>(kPid), 100);
    view::frmProcessView window(source, fake);
    window.Show();
    const ViewControls controls(window);
    const std::string listing = controls.listing.Text();
    const std::string hex = window.state().HexText;
    // Makes sure the first dump worked, so that there is a listing to keep: 1024 bytes give 2048
    // hex digits.
    ASSERT_EQ(hex.size(), 2048u);

    // Changed before the read, the other process is not even opened.
    const std::pair<std::function<void()>, int> changes[] = {
        {[&] { fake.startTimes[kPid] = 200; }, 0},
        {[&] {
             // The start time is first set back to the target's, so the check before the open
             // passes and the process is opened once. It changes while the read runs, so the bytes
             // must be rejected by a second check after the read.
             fake.startTimes[kPid] = 100;
             fake.duringRead = [&] { fake.startTimes[kPid] = 300; };
         },
         1},
    };
    for (const auto& [change, opens] : changes) {
        change();
        // The first dump has already opened the process, so the count is taken here and only the
        // difference made by this click is compared.
        const int opened = fake.CountCalls("OpenProcess");
        MessageAnswerer answerer;
        controls.bytes.SetText("2048");
        testsupport::Click(controls.dump);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
        EXPECT_EQ(answerer.seen[0].title, "オープンエラー");
        EXPECT_EQ(controls.listing.Text(), listing);
        EXPECT_EQ(window.state().HexText, hex);
        EXPECT_EQ(fake.CountCalls("OpenProcess") - opened, opens);
    }
}

// The chosen process is the one that held the ID when the list was taken: unless the process
// that holds it now is known to be that one, the window opens on nothing, as for a process that
// has ended, and opens no other.
TEST(DumpWindowTarget, OpensOnlyOnTheProcessThatWasChosen) {
    struct Case {
        const char* what;
        std::optional<std::uint64_t> listed;
        std::optional<std::uint64_t> now;
        bool dumped;
    };
    // Just the case with both times known and equal is dumped. Two unknown times do not count as a
    // match, although two empty optionals compare equal, so the comparison must also ask that the
    // times are known.
    const Case cases[] = {
        {"the same process", 100, 100, true},
        {"another process got the ID", 100, 200, false},
        {"unknown when listed", std::nullopt, 100, false},
        {"unknown now", 100, std::nullopt, false},
        {"unknown both times", std::nullopt, std::nullopt, false},
    };
    constexpr std::uint32_t kPid = 8;
    for (const Case& c : cases) {
        // New services for each case, so the count of `OpenProcess` calls below starts at zero.
        testsupport::FakeServices fake;
        // The memory is readable in every case, so a refusal can come only from the start times.
        fake.processes[kPid] = {{0x00400000, std::vector<std::uint8_t>(1024, 0x5A), true}};
        fake.startTimes[kPid] = c.now;
        const FixedPid source(static_cast<std::int32_t>(kPid), c.listed);
        MessageAnswerer answerer;
        view::frmProcessView window(source, fake);
        window.Show();
        const ViewControls controls(window);
        // The chosen ID is kept in the state even when the window refuses to dump it.
        EXPECT_EQ(window.state().TargetPid, static_cast<std::int32_t>(kPid)) << c.what;
        if (c.dumped) {
            EXPECT_TRUE(answerer.seen.empty()) << c.what;
            EXPECT_EQ(controls.listing.LineCount(), 64) << c.what;
            continue;
        }
        ASSERT_EQ(answerer.seen.size(), 1u) << c.what;
        EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました") << c.what;
        EXPECT_EQ(answerer.seen[0].title, "オープンエラー") << c.what;
        EXPECT_FALSE(answerer.seen[0].ownerShown) << c.what;
        EXPECT_EQ(controls.listing.Text(), "") << c.what;
        EXPECT_EQ(window.state().HexText, "") << c.what;
        EXPECT_EQ(fake.CountCalls("OpenProcess"), 0) << c.what;
    }
}

using DumpWindowDeathTest = DumpWindow;

TEST_F(DumpWindowDeathTest, EndDuringADumpAndClosingTheWindowEndTheProgramAtOnce) {
    // In this style the child process runs the test program again from the start up to the death
    // test, instead of carrying on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::function<void(view::frmProcessView&, const ViewControls&)> ways[] = {
        [](view::frmProcessView&, const ViewControls& controls) {
            controls.address.SetText("40000000");
            controls.bytes.SetText("1048576");
            // Scheduled before the dump is started, because the click on 再ダンプ does not return
            // until the dump ends. The callback refers to `controls`, a temporary of the caller
            // that lives until this function returns, so it has to run within that click.
            testsupport::Later(20, [&] { testsupport::Click(controls.end); });
            testsupport::Click(controls.dump);
        },
        [](view::frmProcessView& window, const ViewControls&) { testsupport::CloseBox(window); },
        [](view::frmProcessView&, const ViewControls& controls) {
            controls.address.SetText("40000000");
            controls.bytes.SetText("1048576");
            // This click waits until the listing has filled up to 60000, which puts it partway
            // through the 65536 lines being written, whereas the first way clicks after a fixed 20
            // ms.
            testsupport::OnceTheListingHolds(controls.listing, 60000,
                                             [&] { testsupport::Click(controls.end); });
            testsupport::Click(controls.dump);
        },
        [](view::frmProcessView& window, const ViewControls& controls) {
            controls.address.SetText("40000000");
            controls.bytes.SetText("1048576");
            // The same moment as above, but through the close box, which must end the program
            // during the writing just as 終了 does.
            testsupport::OnceTheListingHolds(controls.listing, 60000,
                                             [&] { testsupport::CloseBox(window); });
            testsupport::Click(controls.dump);
        },
    };
    for (const auto& way : ways) {
        // Each way runs in a child process of its own, since success means that the process ends.
        // The child must exit with code 0 from within `way`; if control comes back, it exits with
        // 3 and the expectation fails.
        EXPECT_EXIT(
            {
                const FixedPid source = TargetPid();
                const auto window = OpenView(source);
                window->SetWritingRunLimit(1);
                way(*window, ViewControls(*window));
                testsupport::ProcessEvents();
                std::fprintf(stderr, "the program went on\n");
                std::exit(3);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
