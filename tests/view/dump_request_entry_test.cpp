// Entering the next dump request in the real window: the key filters, the spinner, re-dump and
// cancel, against a real target process.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "driver.h"
#include "failing_allocations.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "view_test_support.h"

using testsupport::ExpectedListing;
using testsupport::FixedPid;
using testsupport::FocusedName;
using testsupport::Key;
using testsupport::KeyPress;
using testsupport::KnownHex;
using testsupport::MessageAnswerer;
using testsupport::Modifiers;
using testsupport::OpenView;
using testsupport::ViewControls;

namespace {

// Opens a new window on the target process for each test. The members are destroyed in reverse
// order of declaration, so the controls go before the window they were found in, and the window
// before the process id source it was opened with.
class DumpRequestEntry : public testsupport::TargetSuite {
protected:
    void SetUp() override {
        source_ = std::make_unique<FixedPid>(target_->pid());
        window_ = OpenView(*source_);
        controls_ = std::make_unique<ViewControls>(*window_);
    }

    // Fills both boxes and clicks the dump button. The tests look at the listing and the state
    // right after this returns, so the click has to have run the whole dump, or shown its message,
    // by then. Anything meant to happen during a dump must be queued before the call.
    void Request(const char* address, const char* bytes) {
        controls_->address.SetText(address);
        controls_->bytes.SetText(bytes);
        testsupport::Click(controls_->dump);
    }

    std::unique_ptr<FixedPid> source_;
    std::unique_ptr<view::frmProcessView> window_;
    std::unique_ptr<ViewControls> controls_;
};

TEST_F(DumpRequestEntry, ARejectedRequestIsReportedAndChangesNothing) {
    struct Case {
        const char* address;
        const char* bytes;
        const char* message;
        const char* title;
        const char* focus;
    };
    // The rows also fix the order of the tests. With both boxes empty the address is reported, and
    // "123" with no count reports the missing count although its last digit is not 0, so both
    // empty tests come before the test of the last digit.
    const Case cases[] = {
        {"", "", "アドレスの値が入力されていません", "入力エラー", "txtAddress"},
        {"123", "", "バイト数が入力されていません", "入力エラー", "txtBytes"},
        {"3FFFF", "1024", "アドレスの下１桁は「０」にしてください。", "入力エラー", "txtAddress"},
        {"7FFFFC00", "1024", "アドレスの範囲が正しくありません", "範囲エラー", "txtAddress"},
        {"400000", "1000", "バイト数の値が正しくありません", "範囲エラー", "txtBytes"},
    };
    const std::string listing = controls_->listing.Text();
    for (const Case& c : cases) {
        // Puts the focus on a control that no row expects, so the check below can pass only if the
        // report moved it.
        controls_->listing.Focus();
        MessageAnswerer answerer;
        Request(c.address, c.bytes);
        // Must end the test on a mismatch, since the lines below read the first message.
        ASSERT_EQ(answerer.seen.size(), 1u) << c.message;
        EXPECT_EQ(answerer.seen[0].text, c.message);
        EXPECT_EQ(answerer.seen[0].title, c.title);
        EXPECT_TRUE(answerer.seen[0].warningIcon);
        EXPECT_TRUE(answerer.seen[0].okOnly);
        EXPECT_EQ(FocusedName(*window_), c.focus) << c.message;
        // These are the values of the dump made when the window opened. A refused request must not
        // replace them.
        EXPECT_EQ(window_->state().AddressText, "400000");
        EXPECT_EQ(window_->state().ByteCount, 1024);
        EXPECT_EQ(controls_->listing.Text(), listing);
    }
}

TEST_F(DumpRequestEntry, AnAcceptedRequestIsStoredAndDumpedWithCancelEnabledMeanwhile) {
    bool cancelEnabledDuringDump = false;
    // Queued before the click, so it runs when the dump handles events. If that never happened the
    // flag would stay false and the test would fail.
    testsupport::Later(0, [&] { cancelEnabledDuringDump = controls_->cancel.IsEnabled(); });
    Request("20000000", "2048");
    EXPECT_TRUE(cancelEnabledDuringDump);
    EXPECT_FALSE(controls_->cancel.IsEnabled());
    EXPECT_EQ(window_->state().AddressText, "20000000");
    EXPECT_EQ(window_->state().ByteCount, 2048);
    EXPECT_EQ(controls_->listing.Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)));
    // 2048 bytes at 16 a line.
    EXPECT_EQ(controls_->listing.LineCount(), 128);
    EXPECT_EQ(controls_->dump.Caption(), "再ダンプ");
    EXPECT_TRUE(controls_->dump.IsEnabled());
}

// The events are looked at after a dump's first byte, however long the runs of the dump before
// it grew: a cancel already waiting when the writing starts stops it there.
TEST_F(DumpRequestEntry, ACancelWaitingWhenTheWritingStartsStopsItAfterTheFirstByte) {
    // A read that outlasts the window's blind wait hands the cancel to the read instead (its
    // リードエラー): then the case is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A dump of 1 MiB, or 65536 lines, goes first to give the runs the chance to grow long.
        // The second dump must still look at the events after its first byte.
        Request("40000000", "1048576");
        ASSERT_EQ(controls_->listing.LineCount(), 65536);
        // Past the shortest time between two looks, so that the first byte's is due.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        controls_->address.SetText("40000000");
        controls_->bytes.SetText("65536");
        MessageAnswerer answerer;
        // Both clicks are queued before any event is handled, so the cancel is already waiting
        // when the dump click starts its work.
        testsupport::QueueClicks(controls_->dump, 1);
        testsupport::QueueClicks(controls_->cancel, 1);
        testsupport::ProcessEvents();
        // A message means that the cancel reached the read and not the writing, so this attempt
        // says nothing about the first byte.
        if (!answerer.seen.empty()) {
            continue;
        }
        // A stop after one byte leaves 2 + 10 + 3 = 15 characters. Comparing up to 200 is enough,
        // since a longer listing already differs within them.
        EXPECT_EQ(controls_->listing.Text().substr(0, 200),
                  "\r\n40000000  " + KnownHex(0, 1) + " ");
        EXPECT_EQ(controls_->dump.Caption(), "再ダンプ");
        return;
    }
    // Three attempts without an answer say nothing for or against the window, so the test is
    // skipped and not failed.
    GTEST_SKIP() << "every read outlasted the window's blind wait";
}

// A copy of the listing that no paste has taken yet holds the listing it was taken of,
// whatever comes after it: a re-dump of other bytes, or the window gone.
TEST_F(DumpRequestEntry, ACopyOfTheListingKeepsItsTextThroughAReDumpAndTheWindowsEnd) {
    const struct {
        const char* what;
        std::function<void()> after;
    } cases[] = {
        {"a re-dump of other bytes", [this] { Request("20000800", "1024"); }},
        {"the window gone",
         [this] {
             // The controls were looked up in the window, so they are let go before it.
             controls_.reset();
             window_.reset();
         }},
    };
    for (const auto& c : cases) {
        // The second case destroys the window, so each case starts with one of its own.
        SetUp();
        Request("20000000", "2048");
        // A copy of the text, which stays valid after the window and its listing box are gone.
        const std::string listing = controls_->listing.Text();
        ASSERT_EQ(listing, ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)));
        // Empties the clipboard first, so text left there by the case before cannot make the
        // comparison pass.
        testsupport::SetClipboard("");
        controls_->listing.Focus();
        testsupport::Press({Key::Letter, {.ctrl = true}, "a"});
        testsupport::Press({Key::Letter, {.ctrl = true}, "c"});
        // Runs between the copy and the first look at the clipboard, so the text is asked for only
        // when the listing has changed or the window is gone.
        c.after();
        EXPECT_EQ(testsupport::ClipboardText(), testsupport::AsCopied(listing)) << c.what;
    }
}

TEST_F(DumpRequestEntry, AReDumpWhoseReadFailsKeepsThePreviousListingButStoresTheRequest) {
    const std::string listing = controls_->listing.Text();
    const std::string hex = window_->state().HexText;
    MessageAnswerer answerer;
    Request("70000000", "1024");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "メモリデータの読み込みに失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "リードエラー");
    EXPECT_TRUE(answerer.seen[0].ownerShown);
    EXPECT_EQ(controls_->listing.Text(), listing);
    EXPECT_TRUE(controls_->listing.IsVisible());
    // The request is stored before the read, so after a failure the state holds the new address
    // together with the hex text of the dump before.
    EXPECT_EQ(window_->state().AddressText, "70000000");
    EXPECT_EQ(window_->state().HexText, hex);
    EXPECT_TRUE(controls_->dump.IsEnabled());
    EXPECT_FALSE(controls_->cancel.IsEnabled());
    EXPECT_EQ(FocusedName(*window_), "cmdDump");
}

// The tests of the boxes let 0 through, and it is stored. The refusal comes from the read, with a
// message about its arguments and not about the input, and the focus ends on the dump button and
// not in the byte count box.
TEST_F(DumpRequestEntry, ACountOfZeroPassesTheTestsAndIsReportedByTheRead) {
    MessageAnswerer answerer;
    Request("400000", "0");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "ReadMemory 関数の引数が不正です");
    EXPECT_EQ(answerer.seen[0].title, "関数呼出エラー");
    EXPECT_EQ(window_->state().ByteCount, 0);
    EXPECT_EQ(FocusedName(*window_), "cmdDump");
}

TEST_F(DumpRequestEntry, ACountAboveTheMemoryLimitIsRefusedBeforeAnythingIsRead) {
    // 3072 lies one step above the limit and is refused. 2048 is the limit itself and must pass,
    // so the limit is inclusive.
    window_->SetByteCountLimit(2048);
    const std::string listing = controls_->listing.Text();
    const std::string hex = window_->state().HexText;
    MessageAnswerer answerer;
    Request("20000000", "3072");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "ReadMemory 関数の引数が不正です");
    EXPECT_EQ(answerer.seen[0].title, "関数呼出エラー");
    // The refused count is stored all the same, while the hex text and the listing stay those of
    // the dump before.
    EXPECT_EQ(window_->state().ByteCount, 3072);
    EXPECT_EQ(window_->state().HexText, hex);
    EXPECT_EQ(controls_->listing.Text(), listing);
    EXPECT_TRUE(controls_->listing.IsVisible());
    EXPECT_TRUE(controls_->dump.IsEnabled());

    Request("20000000", "2048");
    // The answerer is still the one from above, so a size of 1 means that the second request
    // brought no further message.
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(controls_->listing.Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)));
}

// By default the limit is what the machine has to give over what each byte dumped costs at the
// peak: its hex text and the listing box's own figure.
TEST_F(DumpRequestEntry, TheDefaultLimitIsTheMemoryAvailableOverThePeakPerByte) {
    // The 2 stands for the two hex digits that a dumped byte takes in the text. The rest is the
    // box's own figure.
    const std::uint64_t perByte = 2 + toolkit::RichTextBox::PeakMemoryPerDumpedByte();
    // Enough KiB that a limit which left the hex text out would take one KiB more.
    const std::int32_t limit = static_cast<std::int32_t>(perByte) * 1024;
    // The large region has to reach past the refused count too. Otherwise the first request could
    // fail because its memory does not exist and would prove nothing about the limit.
    ASSERT_LE(static_cast<std::size_t>(limit) + 1024, fixture::kLargeSize);
    controls_.reset();
    window_.reset();
    // The figure for the memory available is perByte * limit, so dividing it by perByte gives back
    // exactly `limit`. The lambda copies both values, so it does not depend on this function's
    // variables.
    window_ = OpenView(*source_, [=] { return perByte * static_cast<std::uint64_t>(limit); });
    controls_ = std::make_unique<ViewControls>(*window_);

    MessageAnswerer answerer;
    Request("40000000", std::to_string(limit + 1024).c_str());
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "ReadMemory 関数の引数が不正です");
    EXPECT_EQ(answerer.seen[0].title, "関数呼出エラー");
    // The listing must still be that of the opening dump at 0x400000, which the stored hex text
    // describes.
    EXPECT_EQ(controls_->listing.Text(), ExpectedListing(0x400000, window_->state().HexText));

    Request("40000000", std::to_string(limit).c_str());
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(controls_->listing.Text(), ExpectedListing(fixture::kLargeBase, KnownHex(0, limit)));
}

// Memory that still runs short during a re-dump ends it as a count too large would: the box
// shows what it showed before, typed edits included, and the next dump goes on as ever.
TEST_F(DumpRequestEntry, ADumpThatRunsOutOfMemoryEndsWithTheArgumentMessageAndKeepsTheListing) {
    constexpr std::int32_t kCount = 32768;
    struct Case {
        const char* what;
        std::size_t refusedFrom;
    };
    const Case cases[] = {
        {"the read's byte buffer", kCount},
    };
    Request("20000000", "2048");
    controls_->listing.Focus();
    // Adds one character by hand, so the listing differs from what could be made again from the
    // stored hex text. Restoring it after the failure needs the text that was really in the box,
    // and the size check below confirms the edit went in.
    testsupport::Type("F");
    const std::string listing = controls_->listing.Text();
    ASSERT_EQ(listing.size(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)).size() + 1);
    const std::string hex = window_->state().HexText;
    for (const Case& c : cases) {
        MessageAnswerer answerer;
        {
            // The refusals last for this block only, so the checks after it can allocate as usual.
            const testsupport::FailingAllocations failing(c.refusedFrom);
            Request("40000000", std::to_string(kCount).c_str());
            // Without a refused allocation the case would test nothing, so at least one is
            // required.
            EXPECT_GT(failing.failed(), 0) << c.what;
        }
        ASSERT_EQ(answerer.seen.size(), 1u) << c.what;
        EXPECT_EQ(answerer.seen[0].text, "ReadMemory 関数の引数が不正です");
        EXPECT_EQ(answerer.seen[0].title, "関数呼出エラー");
        EXPECT_EQ(controls_->listing.Text(), listing) << c.what;
        EXPECT_TRUE(controls_->listing.IsVisible());
        EXPECT_EQ(controls_->dump.Caption(), "再ダンプ");
        EXPECT_TRUE(controls_->dump.IsEnabled());
        EXPECT_FALSE(controls_->cancel.IsEnabled());
        EXPECT_FALSE(testsupport::BusyPointerSet(*window_));
        EXPECT_EQ(window_->state().HexText, hex) << c.what;
        // The new count is stored although the dump failed, while the hex text is still the old
        // one.
        EXPECT_EQ(window_->state().ByteCount, kCount);
    }
    MessageAnswerer answerer;
    {
        // The read's hex text fits, and the box makes the listing's text from it with no
        // memory of its own to speak of.
        const testsupport::FailingAllocations failing(100000);
        Request("40000000", std::to_string(kCount).c_str());
    }
    EXPECT_TRUE(answerer.seen.empty());
    EXPECT_EQ(controls_->listing.Text(), ExpectedListing(fixture::kLargeBase, KnownHex(0, kCount)));
}

TEST_F(DumpRequestEntry, ACancelClickStopsAReDumpAfterTheCurrentByte) {
    // A stop takes effect at the end of a run, so the runs are held to 1 to let the cancel act
    // after the current byte.
    window_->SetWritingRunLimit(1);
    // Has to be set up before the request, which does not return until the dump has ended.
    testsupport::OnceWriting(controls_->dump, [&] {
        ASSERT_TRUE(controls_->cancel.IsEnabled());
        testsupport::Click(controls_->cancel);
    });
    Request("40000000", "1048576");

    EXPECT_TRUE(controls_->listing.IsVisible());
    EXPECT_EQ(controls_->dump.Caption(), "再ダンプ");
    EXPECT_TRUE(controls_->dump.IsEnabled());
    EXPECT_FALSE(controls_->cancel.IsEnabled());
    EXPECT_FALSE(testsupport::BusyPointerSet(*window_));
    EXPECT_TRUE(window_->state().CancelRequested);

    const std::string text = controls_->listing.Text();
    // A cancelled listing keeps its opening break. The sums below rely on it, since without a
    // break rfind would find nothing.
    ASSERT_EQ(text.substr(0, 2), "\r\n");
    const std::size_t lastBreak = text.rfind("\r\n");
    // The opening break leaves an empty first line that LineCount includes, so one is taken off.
    const std::size_t lines = static_cast<std::size_t>(controls_->listing.LineCount()) - 1;
    // From the last break on there are 2 characters of break, 10 of address and spaces, and then 3
    // for each byte.
    const std::size_t lastFields = (text.size() - lastBreak - 2 - 10) / 3;
    // The lines before the last one are full. With 3 lines and 15 characters of fields in the
    // last, 2 * 16 + 5 = 37 bytes were written.
    const std::size_t written = (lines - 1) * 16 + lastFields;
    ASSERT_GT(written, 0u);
    // The cancel must have come partway. Had all bytes been written, the comparison below would
    // not show that anything was stopped.
    ASSERT_LT(written, 1048576u);
    // Rebuilding the text from the number of bytes found checks the whole of it: nothing is
    // missing, doubled or left over from the dump before.
    EXPECT_EQ(text, "\r\n" + ExpectedListing(fixture::kLargeBase, KnownHex(0, written)));
}

TEST_F(DumpRequestEntry, ACancelIsAnsweredWhileTheLastLinesGoIntoTheBox) {
    // A 1 MiB listing has 65536 lines and its opening break: the click comes near its end.
    window_->SetWritingRunLimit(1);
    bool hidden = false;
    testsupport::OnceTheListingHolds(controls_->listing, 60000, [&] {
        // Records whether the box is hidden at that moment. The listing is filled out of sight and
        // must be visible again once the dump ends.
        hidden = !controls_->listing.IsVisible();
        testsupport::Click(controls_->cancel);
    });
    Request("40000000", "1048576");
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(window_->state().CancelRequested);
    const std::string text = controls_->listing.Text();
    EXPECT_EQ(text.substr(0, 2), "\r\n");
    // Counting on from 60000 lines proves that the click was answered late in the writing and that
    // what had been written stayed.
    EXPECT_GE(controls_->listing.LineCount(), 60000);
}

TEST_F(DumpRequestEntry, ADumpAfterACancelledOneWritesItsWholeListing) {
    window_->SetWritingRunLimit(1);
    testsupport::OnceWriting(controls_->dump, [&] { testsupport::Click(controls_->cancel); });
    Request("40000000", "1048576");
    // Makes sure that the first dump really was cancelled. The request to cancel must then not
    // carry over and stop the second one.
    ASSERT_TRUE(window_->state().CancelRequested);

    Request("20000000", "2048");
    EXPECT_EQ(controls_->listing.Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)));
}

TEST_F(DumpRequestEntry, SpaceOnTheDumpButtonDumpsAgainAndAgainWithTheFocusKept) {
    // The second address lies 0x800 = 2048 bytes further on, just past the first dump, so a
    // listing left over from the first press cannot pass for the second.
    const std::pair<const char*, std::uint32_t> requests[] = {
        {"20000000", fixture::kKnownBase}, {"20000800", fixture::kKnownBase + 0x800}};
    controls_->dump.Focus();
    for (const auto& [address, base] : requests) {
        controls_->address.SetText(address);
        controls_->bytes.SetText("2048");
        // The focus must still be on the button after the first dump, or the next Space would go
        // to another control.
        ASSERT_EQ(FocusedName(*window_), "cmdDump") << address;
        testsupport::Press(Key::Space);
        EXPECT_EQ(controls_->listing.Text(),
                  ExpectedListing(base, KnownHex(base - fixture::kKnownBase, 2048)))
            << address;
    }
    EXPECT_EQ(FocusedName(*window_), "cmdDump");

    // Enter from the address box moves on to the byte count, then to the button, then presses it.
    controls_->address.SetText("20000000");
    controls_->bytes.SetText("1024");
    controls_->address.Focus();
    for (int i = 0; i < 3; ++i) {
        testsupport::Press(Key::Return);
        // Handles the events after each Enter, so the focus has moved before the next key is sent.
        testsupport::ProcessEvents();
    }
    EXPECT_EQ(window_->state().AddressText, "20000000");
    EXPECT_EQ(controls_->listing.Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 1024)));
    EXPECT_EQ(FocusedName(*window_), "cmdDump");
}

TEST_F(DumpRequestEntry, AFocusTheUserMovedDuringADumpStaysWhereTheyPutIt) {
    // Queued ahead of the click, so the focus moves while the dump runs. A dump that nobody
    // disturbs ends with the focus on its button, and that return must not override the user's
    // choice.
    testsupport::Later(0, [&] { controls_->address.Focus(); });
    Request("400000", "2048");
    EXPECT_EQ(FocusedName(*window_), "txtAddress");
}

TEST_F(DumpRequestEntry, TheSpinnerStepsTheCountWithinItsRange) {
    // The order of the rows matters: the empty box steps from the 2048 that the first row left in
    // the spinner and so gives 3072. A step is 1024, and at 1024 and 1048576 the count stays where
    // it is.
    const std::tuple<const char*, int, const char*> steps[] = {
        {"1024", 1, "2048"},
        {"", 1, "3072"},  // nothing to step from in the box: the
                          // spinner's own value
        {"2048", -1, "1024"},
        {"1024", -1, "1024"},
        {"1047552", 1, "1048576"},
        {"1048576", 1, "1048576"},
        {"4096", -1, "3072"},
    };
    for (const auto& [from, direction, to] : steps) {
        controls_->bytes.SetText(from);
        testsupport::ClickArrow(controls_->spinner, direction);
        EXPECT_EQ(controls_->bytes.Text(), to) << from;
    }
    // The stepped count has to reach the dump as well, not just the box: 2048 bytes make 128
    // lines.
    controls_->bytes.SetText("1024");
    testsupport::ClickArrow(controls_->spinner, 1);
    testsupport::Click(controls_->dump);
    EXPECT_EQ(window_->state().ByteCount, 2048);
    EXPECT_EQ(controls_->listing.LineCount(), 128);

    // With the focus on the spinner, the arrow keys step it too.
    controls_->spinner.Focus();
    testsupport::Press(Key::Up);
    EXPECT_EQ(controls_->bytes.Text(), "3072");
    testsupport::Press(Key::Down);
    EXPECT_EQ(controls_->bytes.Text(), "2048");
}

// The keys typed into a box, from the text it held before, and what it holds afterwards; the
// focus stays in the box unless `focus` names another control.
struct KeyCase {
    const char* what;
    const char* box;
    const char* before;
    std::vector<KeyPress> keys;
    const char* after;
    // Null stands for the box the keys were typed into.
    const char* focus = nullptr;
    // Put on the clipboard just before the keys: under Wine, tests running beside this one
    // share the clipboard.
    const char* clipboard = nullptr;
};

// A key that brings a character with it. Digits and signs go through Key::Letter too, so what
// matters to the filters is the text and the keys held.
KeyPress Typed(const char* text, Modifiers held = {}) {
    return {Key::Letter, held, text};
}

// A key without a text of its own, such as Enter, Backspace or End.
KeyPress Pressed(Key key, Modifiers held = {}) {
    return {key, held, {}};
}

// Turns a string into one key press for each char, with a blank sent as the space key. It goes by
// char and not by character, so it suits ASCII; the cases with other characters call Typed
// directly.
std::vector<KeyPress> Typing(const char* text) {
    std::vector<KeyPress> keys;
    for (const char* c = text; *c != '\0'; ++c) {
        keys.push_back(*c == ' ' ? Pressed(Key::Space) : Typed(std::string(1, *c).c_str()));
    }
    return keys;
}

TEST_F(DumpRequestEntry, TheKeyFiltersOfTheThreeBoxes) {
    const Modifiers alt{.alt = true};
    const Modifiers altGr{.ctrl = true, .alt = true};
    const Modifiers meta{.meta = true};
    const Modifiers ctrl{.ctrl = true};
    const Modifiers shift{.shift = true};
    const std::vector<KeyCase> cases = {
        // The address: hex digits, small ones made capital, Backspace; Enter moves on.
        {"small letter made capital", "txtAddress", "", Typing("a"), "A"},
        {"hex digits", "txtAddress", "", Typing("09AFaf"), "09AFAF"},
        {"non-hex swallowed", "txtAddress", "", Typing("g z-+. "), ""},
        {"backspace deletes", "txtAddress", "123", {Pressed(Key::Backspace)}, "12"},
        {"a ninth character is refused", "txtAddress", "12345678", Typing("9"), "12345678"},
        {"enter moves to the byte count",
         "txtAddress",
         "400000",
         {Pressed(Key::Return)},
         "400000",
         "txtBytes"},
        {"keypad enter too",
         "txtAddress",
         "400000",
         {Pressed(Key::KeypadEnter)},
         "400000",
         "txtBytes"},
        {"alt+g types nothing", "txtAddress", "40", {Typed("g", alt)}, "40"},
        {"alt+a is made capital", "txtAddress", "40", {Typed("a", alt)}, "40A"},
        {"altgr+q types nothing", "txtAddress", "40", {Typed("@", altGr)}, "40"},
        {"meta+z types nothing", "txtAddress", "40", {Typed("z", meta)}, "40"},
        {"ctrl+a selects all", "txtAddress", "1234", {Typed("a", ctrl), Typed("5")}, "5"},
        {"ctrl+v pastes unfiltered", "txtAddress", "", {Typed("v", ctrl)}, "x-1", nullptr, "x-1"},
        // Ctrl+H, Ctrl+M, Ctrl+J and Ctrl+I type backspace, a carriage return (Enter's 13), a
        // line feed and a tab, judged as typed.
        {"ctrl+h deletes as backspace", "txtAddress", "123", {Typed("h", ctrl)}, "12"},
        {"ctrl+backspace deletes as backspace",
         "txtAddress",
         "4000",
         {Pressed(Key::Backspace, ctrl)},
         "400"},
        {"ctrl+m moves on as enter",
         "txtAddress",
         "400000",
         {Typed("m", ctrl)},
         "400000",
         "txtBytes"},
        {"ctrl+j and ctrl+i type nothing",
         "txtAddress",
         "40",
         {Typed("j", ctrl), Typed("i", ctrl)},
         "40"},
        // The byte count: decimal digits only, not even Backspace.
        {"digits", "txtBytes", "", Typing("0123456789"), "0123456789"},
        {"letters swallowed", "txtBytes", "", Typing("Aa-"), ""},
        {"backspace swallowed", "txtBytes", "1024", {Pressed(Key::Backspace)}, "1024"},
        {"an eleventh digit is refused", "txtBytes", "1234567890", Typing("1"), "1234567890"},
        {"enter moves to the dump button",
         "txtBytes",
         "1024",
         {Pressed(Key::Return)},
         "1024",
         "cmdDump"},
        {"alt+a appends nothing", "txtBytes", "1024", {Typed("a", alt)}, "1024"},
        {"alt+5 is a digit", "txtBytes", "1024", {Typed("5", alt)}, "10245"},
        {"ctrl+backspace deletes nothing",
         "txtBytes",
         "1024",
         {Pressed(Key::Backspace, ctrl)},
         "1024"},
        {"shift+backspace deletes nothing",
         "txtBytes",
         "1024",
         {Pressed(Key::Backspace, shift)},
         "1024"},
        {"delete still deletes", "txtBytes", "1024", {Typed("a", ctrl), Pressed(Key::Delete)}, ""},
        {"ctrl+h deletes nothing", "txtBytes", "1024", {Typed("h", ctrl)}, "1024"},
        {"ctrl+m moves on as enter", "txtBytes", "1024", {Typed("m", ctrl)}, "1024", "cmdDump"},
        {"ctrl+j and ctrl+i type nothing",
         "txtBytes",
         "1024",
         {Typed("j", ctrl), Typed("i", ctrl)},
         "1024"},
        // The listing: hex digits and Backspace, no breaks or spaces, and the focus stays.
        {"small letter made capital", "rtxtProcessDump", "", Typing("f"), "F"},
        {"space swallowed", "rtxtProcessDump", "", Typing(" "), ""},
        {"enter swallowed", "rtxtProcessDump", "", {Pressed(Key::Return)}, ""},
        {"keypad enter swallowed", "rtxtProcessDump", "", {Pressed(Key::KeypadEnter)}, ""},
        {"other characters swallowed", "rtxtProcessDump", "", Typing("g-xyz."), ""},
        {"backspace passes", "rtxtProcessDump", "AB", {Pressed(Key::Backspace)}, "A"},
        {"alt+space inserts nothing", "rtxtProcessDump", "AB", {Pressed(Key::Space, alt)}, "AB"},
        {"ctrl+enter breaks no line", "rtxtProcessDump", "AB", {Pressed(Key::Return, ctrl)}, "AB"},
        {"shift+enter breaks no line",
         "rtxtProcessDump",
         "AB",
         {Pressed(Key::Return, shift)},
         "AB"},
        {"alt+e is made capital", "rtxtProcessDump", "AB", {Typed("e", alt)}, "ABE"},
        {"altgr+e types nothing", "rtxtProcessDump", "AB", {Typed("€", altGr)}, "AB"},
        {"ctrl+m breaks no line", "rtxtProcessDump", "AB", {Typed("m", ctrl)}, "AB"},
        {"ctrl+j breaks no line", "rtxtProcessDump", "AB", {Typed("j", ctrl)}, "AB"},
        {"ctrl+i types no tab", "rtxtProcessDump", "AB", {Typed("i", ctrl)}, "AB"},
        {"ctrl+h deletes as backspace", "rtxtProcessDump", "AB", {Typed("h", ctrl)}, "A"},
        {"ctrl+backspace deletes as backspace",
         "rtxtProcessDump",
         "AB",
         {Pressed(Key::Backspace, ctrl)},
         "A"},
    };
    // Keys that type nothing into any of the boxes, however the character came about.
    const Modifiers ctrlKeypad{.ctrl = true, .keypad = true};
    const Modifiers ctrlMeta{.ctrl = true, .meta = true};
    // A combination that brings no usable character must not get in through its modifiers, so the
    // strays below are sent with several of them held.
    const Modifiers ctrlShift{.shift = true, .ctrl = true};
    const std::pair<const char*, std::vector<KeyPress>> strays[] = {
        {"ctrl+digit types nothing", {Typed("1", ctrl), Typed("0", ctrl), Typed("9", ctrl)}},
        {"ctrl+keypad . - + * / swallowed",
         {Typed(".", ctrlKeypad), Typed("-", ctrlKeypad), Typed("+", ctrlKeypad),
          Typed("*", ctrlKeypad), Typed("/", ctrlKeypad)}},
        {"ctrl+super . - swallowed", {Typed(".", ctrlMeta), Typed("-", ctrlMeta)}},
        // What Ctrl+Shift+U input types: format characters, which boxes take with Ctrl held.
        {"ctrl+shift format characters swallowed",
         {Typed("\u200F", ctrlShift), Typed("\u200B", ctrlShift), Typed("\u00AD", ctrlShift)}},
    };
    std::vector<KeyCase> all = cases;
    // The strays are tried in all three boxes and must leave the text as it was. The starting
    // texts are shorter than the limits of 8 and 10 characters, so a character that slipped
    // through would show and not be refused for length.
    for (const auto& [box, before] : {std::pair{"txtAddress", "40"}, std::pair{"txtBytes", "1024"},
                                      std::pair{"rtxtProcessDump", "AB"}}) {
        for (const auto& [what, keys] : strays) {
            all.push_back({what, box, before, keys, before});
        }
    }
    for (const KeyCase& c : all) {
        toolkit::Control& box = *testsupport::FindControl(*window_, c.box);
        // The address and the byte count are TextBox controls. The listing is not one, so its text
        // is set through the typed member.
        if (auto* line = dynamic_cast<toolkit::TextBox*>(&box)) {
            line->SetText(c.before);
            box.Focus();
            // Moves the caret behind the text, so typed characters are appended and Backspace
            // takes the last one.
            testsupport::Press(Pressed(Key::End));
        } else {
            controls_->listing.SetText(c.before);
            box.Focus();
            // The listing can have several lines, where End alone would stop at the end of the
            // current one. Ctrl+End goes to the end of the text.
            testsupport::Press(Pressed(Key::End, ctrl));
        }
        if (c.clipboard != nullptr) {
            testsupport::SetClipboard(c.clipboard);
        }
        for (const KeyPress& key : c.keys) {
            testsupport::Press(key);
        }
        // Enter and Ctrl+M may move the focus through a queued event, so the events are handled
        // before the focus is read.
        testsupport::ProcessEvents();
        const std::string text = &box == &controls_->listing
                                     ? controls_->listing.Text()
                                     : dynamic_cast<toolkit::TextBox&>(box).Text();
        EXPECT_EQ(text, c.after) << c.box << ": " << c.what;
        EXPECT_EQ(FocusedName(*window_), c.focus != nullptr ? c.focus : c.box)
            << c.box << ": " << c.what;
    }
}

TEST_F(DumpRequestEntry, TextAnInputMethodCommitsGoesThroughTheKeyFilters) {
    // The filters judge a committed text character by character and keep what fits: "a-g", a
    // format mark, "1" and a blank become "A1". Control characters in it are dropped and not
    // carried out: the "\b" does not delete the F before it, and the "\r" does not move the focus
    // on.
    const std::tuple<const char*, const char*, const char*> commits[] = {
        {"txtAddress", "a-g\u200F1 ", "A1"},
        {"txtBytes", "1a\u00AD2\r", "12"},
        {"rtxtProcessDump", "f\u200B\b\t\r\n.e", "FE"},
    };
    for (const auto& [name, committed, after] : commits) {
        toolkit::Control& box = *testsupport::FindControl(*window_, name);
        if (auto* line = dynamic_cast<toolkit::TextBox*>(&box)) {
            line->SetText("");
        } else {
            controls_->listing.SetText("");
        }
        box.Focus();
        testsupport::Commit(committed);
        testsupport::ProcessEvents();
        const std::string text = &box == &controls_->listing
                                     ? controls_->listing.Text()
                                     : dynamic_cast<toolkit::TextBox&>(box).Text();
        EXPECT_EQ(text, after) << name;
        EXPECT_EQ(FocusedName(*window_), name);
    }
}

TEST_F(DumpRequestEntry, EnterInTheByteCountMovesToCancelWhileADumpRuns) {
    window_->SetWritingRunLimit(1);
    std::string focusAfterEnter;
    std::string focusAfterTab;
    testsupport::OnceWriting(controls_->dump, [&] {
        controls_->bytes.Focus();
        // Outside a dump Enter here leads to the dump button. That button is disabled while a dump
        // runs, so cancel takes its place.
        testsupport::Press(Key::Return);
        testsupport::ProcessEvents();
        focusAfterEnter = FocusedName(*window_);
        // Tab keeps the plain tab order, past the disabled 再ダンプ.
        controls_->bytes.Focus();
        testsupport::Press(Key::Tab);
        testsupport::ProcessEvents();
        focusAfterTab = FocusedName(*window_);
        // Both focus names are already noted, so the cancel just ends the dump early and lets the
        // request return. The names are compared after that.
        testsupport::Click(controls_->cancel);
    });
    Request("40000000", "1048576");
    EXPECT_EQ(focusAfterEnter, "cmdCancel");
    EXPECT_EQ(focusAfterTab, "cmdEnd");
    EXPECT_TRUE(window_->state().CancelRequested);
}

// One more Enter or Space while a re-dump runs, as from a key pressed twice or held, lands on
// キャンセル: the dump stops, the window stays, and the focus goes back to 再ダンプ.
TEST_F(DumpRequestEntry, ASecondKeyDuringAReDumpCancelsIt) {
    window_->SetWritingRunLimit(1);
    struct Case {
        const char* what;
        // How the dump is started. The second key is always sent from inside the writing,
        // whichever way the first one came.
        std::function<void()> start;
        Key again;
    };
    const Case cases[] = {
        {"enter twice", [] { testsupport::Press(Key::Return); }, Key::Return},
        {"space twice", [] { testsupport::Press(Key::Space); }, Key::Space},
        {"keypad enter twice", [] { testsupport::Press(Key::KeypadEnter); }, Key::KeypadEnter},
        {"a click, then enter", [this] { testsupport::Click(controls_->dump); }, Key::Return},
        {"a click, then space", [this] { testsupport::Click(controls_->dump); }, Key::Space},
    };
    for (const Case& c : cases) {
        controls_->address.SetText("40000000");
        controls_->bytes.SetText("1048576");
        controls_->dump.Focus();
        std::string focusDuringDump;
        // Set up before the dump starts, since the first key or click may not return until the
        // dump is over.
        testsupport::OnceWriting(controls_->dump, [&] {
            focusDuringDump = FocusedName(*window_);
            if (focusDuringDump == "cmdEnd") {
                // The key would end the test program with the window.
                ADD_FAILURE() << c.what << ": the focus is on 終了 during the dump";
                testsupport::Click(controls_->cancel);
                return;
            }
            // Goes to whatever has the focus at this moment. On the cancel button it stops the
            // dump.
            testsupport::Press(c.again);
        });
        c.start();
        // Works off what the keys left in the queue, so the state checked below is the settled
        // one.
        testsupport::ProcessEvents();

        EXPECT_EQ(focusDuringDump, "cmdCancel") << c.what;
        EXPECT_TRUE(window_->state().CancelRequested) << c.what;
        EXPECT_TRUE(window_->IsVisible()) << c.what;
        // One shown window means that the second key neither closed the window nor opened a
        // message.
        EXPECT_EQ(testsupport::ShownWindows().size(), 1u) << c.what;
        EXPECT_TRUE(controls_->listing.IsVisible()) << c.what;
        EXPECT_TRUE(controls_->dump.IsEnabled()) << c.what;
        EXPECT_FALSE(controls_->cancel.IsEnabled()) << c.what;
        // The cancel button is disabled again after the dump, so the focus cannot stay there and
        // returns to the dump button, ready for the next request.
        EXPECT_EQ(FocusedName(*window_), "cmdDump") << c.what;
        // The cancelled listing keeps its opening line break.
        EXPECT_EQ(controls_->listing.Text().substr(0, 2), "\r\n") << c.what;
    }
}

}  // namespace
