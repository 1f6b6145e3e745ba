// Entering the next dump request in the real window: the key filters, the spinner, re-dump and
// cancel, against a real target process.

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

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

class DumpRequestEntry : public testsupport::TargetSuite {
protected:
    void SetUp() override {
        source_ = std::make_unique<FixedPid>(target_->pid());
        window_ = OpenView(*source_);
        controls_ = std::make_unique<ViewControls>(*window_);
    }

    void Request(const QString& address, const QString& bytes) {
        controls_->address->setText(address);
        controls_->bytes->setText(bytes);
        QTest::mouseClick(controls_->dump, Qt::LeftButton);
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
    const Case cases[] = {
        {"", "", "アドレスの値が入力されていません", "入力エラー", "txtAddress"},
        {"123", "", "バイト数が入力されていません", "入力エラー", "txtBytes"},
        {"3FFFF", "1024", "アドレスの下１桁は「０」にしてください。", "入力エラー", "txtAddress"},
        {"7FFFFC00", "1024", "アドレスの範囲が正しくありません", "範囲エラー", "txtAddress"},
        {"400000", "1000", "バイト数の値が正しくありません", "範囲エラー", "txtBytes"},
    };
    const std::string listing = controls_->listing->Text();
    for (const Case& c : cases) {
        controls_->listing->setFocus();
        ModalAnswerer answerer;
        Request(c.address, c.bytes);
        ASSERT_EQ(answerer.seen.size(), 1u) << c.message;
        EXPECT_EQ(answerer.seen[0].text, c.message);
        EXPECT_EQ(answerer.seen[0].title, c.title);
        EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(answerer.seen[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(window_->focusWidget()->objectName(), c.focus) << c.message;
        EXPECT_EQ(window_->state().AddressText, "400000");
        EXPECT_EQ(window_->state().ByteCount, 1024);
        EXPECT_EQ(controls_->listing->Text(), listing);
    }
}

TEST_F(DumpRequestEntry, AnAcceptedRequestIsStoredAndDumpedWithCancelEnabledMeanwhile) {
    bool cancelEnabledDuringDump = false;
    QTimer::singleShot(0, [&] { cancelEnabledDuringDump = controls_->cancel->isEnabled(); });
    Request("20000000", "2048");
    EXPECT_TRUE(cancelEnabledDuringDump);
    EXPECT_FALSE(controls_->cancel->isEnabled());
    EXPECT_EQ(window_->state().AddressText, "20000000");
    EXPECT_EQ(window_->state().ByteCount, 2048);
    EXPECT_EQ(controls_->listing->Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)));
    EXPECT_EQ(controls_->listing->blockCount(), 128);
    EXPECT_EQ(controls_->dump->text(), "再ダンプ");
    EXPECT_TRUE(controls_->dump->isEnabled());
}

TEST_F(DumpRequestEntry, AReDumpWhoseReadFailsKeepsThePreviousListingButStoresTheRequest) {
    const std::string listing = controls_->listing->Text();
    ModalAnswerer answerer;
    Request("30000000", "1024");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "メモリデータの読み込みに失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "リードエラー");
    EXPECT_TRUE(answerer.seen[0].ownerVisible);
    EXPECT_EQ(controls_->listing->Text(), listing);
    EXPECT_TRUE(controls_->listing->isVisible());
    EXPECT_EQ(window_->state().AddressText, "30000000");
    EXPECT_EQ(window_->state().HexText, KnownHex(0, 1024));
    EXPECT_TRUE(controls_->dump->isEnabled());
    EXPECT_FALSE(controls_->cancel->isEnabled());
}

TEST_F(DumpRequestEntry, ACountOfZeroPassesTheTestsAndIsReportedByTheRead) {
    ModalAnswerer answerer;
    Request("400000", "0");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "ReadMemory 関数の引数が不正です");
    EXPECT_EQ(answerer.seen[0].title, "関数呼出エラー");
    EXPECT_EQ(window_->state().ByteCount, 0);
}

TEST_F(DumpRequestEntry, ACountAboveTheMemoryLimitIsRefusedBeforeAnythingIsRead) {
    window_->SetByteCountLimit(2048);
    const std::string listing = controls_->listing->Text();
    ModalAnswerer answerer;
    Request("20000000", "3072");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "ReadMemory 関数の引数が不正です");
    EXPECT_EQ(answerer.seen[0].title, "関数呼出エラー");
    EXPECT_EQ(window_->state().ByteCount, 3072);
    EXPECT_EQ(window_->state().HexText, KnownHex(0, 1024));
    EXPECT_EQ(controls_->listing->Text(), listing);
    EXPECT_TRUE(controls_->listing->isVisible());
    EXPECT_TRUE(controls_->dump->isEnabled());

    Request("20000000", "2048");
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(controls_->listing->Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)));
}

TEST_F(DumpRequestEntry, ACancelClickStopsAReDumpAfterTheCurrentByte) {
    QTimer::singleShot(50, [&] {
        ASSERT_TRUE(controls_->cancel->isEnabled());
        QTest::mouseClick(controls_->cancel, Qt::LeftButton);
    });
    Request("400000", "1048576");

    EXPECT_TRUE(controls_->listing->isVisible());
    EXPECT_EQ(controls_->dump->text(), "再ダンプ");
    EXPECT_TRUE(controls_->dump->isEnabled());
    EXPECT_FALSE(controls_->cancel->isEnabled());
    EXPECT_FALSE(window_->busyPointer());
    EXPECT_TRUE(window_->state().CancelRequested);

    const std::string text = controls_->listing->Text();
    ASSERT_EQ(text.substr(0, 2), "\r\n");
    const std::size_t lastBreak = text.rfind("\r\n");
    const std::size_t lines = static_cast<std::size_t>(controls_->listing->blockCount()) - 1;
    const std::size_t lastFields = (text.size() - lastBreak - 2 - 10) / 3;
    const std::size_t written = (lines - 1) * 16 + lastFields;
    ASSERT_GT(written, 0u);
    ASSERT_LT(written, 1048576u);
    EXPECT_EQ(text, "\r\n" + ExpectedListing(fixture::kImageBase, KnownHex(0, written)));
}

TEST_F(DumpRequestEntry, ADumpAfterACancelledOneWritesItsWholeListing) {
    QTimer::singleShot(50, [&] { QTest::mouseClick(controls_->cancel, Qt::LeftButton); });
    Request("400000", "1048576");
    ASSERT_TRUE(window_->state().CancelRequested);

    Request("20000000", "2048");
    EXPECT_EQ(controls_->listing->Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 2048)));
}

TEST_F(DumpRequestEntry, SpaceOnTheDumpButtonDumpsAgainAndAgainWithTheFocusKept) {
    // Keys go where the focus is, as a user's do.
    const auto press = [](Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); };
    const std::pair<const char*, std::uint32_t> requests[] = {{"20000000", fixture::kKnownBase},
                                                              {"400000", fixture::kImageBase}};
    controls_->dump->setFocus();
    for (const auto& [address, base] : requests) {
        controls_->address->setText(address);
        controls_->bytes->setText("2048");
        ASSERT_EQ(window_->focusWidget(), controls_->dump) << address;
        press(Qt::Key_Space);
        EXPECT_EQ(controls_->listing->Text(), ExpectedListing(base, KnownHex(0, 2048))) << address;
    }
    EXPECT_EQ(window_->focusWidget(), controls_->dump);

    // Enter from the address box moves on to the byte count, then to the button, then presses it.
    controls_->address->setText("20000000");
    controls_->bytes->setText("1024");
    controls_->address->setFocus();
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_EQ(window_->state().AddressText, "20000000");
    EXPECT_EQ(controls_->listing->Text(), ExpectedListing(fixture::kKnownBase, KnownHex(0, 1024)));
    EXPECT_EQ(window_->focusWidget(), controls_->dump);
}

TEST_F(DumpRequestEntry, AFocusTheUserMovedDuringADumpStaysWhereTheyPutIt) {
    QTimer::singleShot(0, [&] { controls_->address->setFocus(); });
    Request("400000", "2048");
    EXPECT_EQ(window_->focusWidget(), controls_->address);
}

TEST_F(DumpRequestEntry, TheSpinnerStepsTheCountWithinItsRange) {
    QToolButton* up = controls_->spinner->upArrow();
    QToolButton* down = controls_->spinner->downArrow();
    const std::tuple<const char*, QToolButton*, const char*> steps[] = {
        {"1024", up, "2048"},
        {"", up, "3072"},  // nothing to step from in the box: the
                           // spinner's own value
        {"2048", down, "1024"},
        {"1024", down, "1024"},
        {"1047552", up, "1048576"},
        {"1048576", up, "1048576"},
        {"4096", down, "3072"},
    };
    for (const auto& [from, arrow, to] : steps) {
        controls_->bytes->setText(from);
        QTest::mouseClick(arrow, Qt::LeftButton);
        EXPECT_EQ(controls_->bytes->text(), to) << from;
    }
    controls_->bytes->setText("1024");
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(controls_->dump, Qt::LeftButton);
    EXPECT_EQ(window_->state().ByteCount, 2048);
    EXPECT_EQ(controls_->listing->blockCount(), 128);
}

struct KeyCase {
    const char* what;
    const char* before;
    std::function<void(QWidget*)> type;
    const char* after;
    const char* focus;  // the control that has the focus afterwards
};

void TypeEach(QWidget& window, QWidget* box, const std::vector<KeyCase>& cases,
              const std::function<QString()>& text, const std::function<void(const char*)>& set) {
    // No text may reach a filtered box around its filter.
    EXPECT_FALSE(box->testAttribute(Qt::WA_InputMethodEnabled));
    for (const KeyCase& c : cases) {
        set(c.before);
        box->setFocus();
        c.type(box);
        QApplication::processEvents();
        EXPECT_EQ(text(), c.after) << c.what;
        EXPECT_EQ(window.focusWidget()->objectName(), c.focus) << c.what;
    }
}

std::function<void(QWidget*)> Keys(const char* keys) {
    return [keys](QWidget* box) { QTest::keyClicks(box, keys); };
}

std::function<void(QWidget*)> Key(Qt::Key key) {
    return [key](QWidget* box) { QTest::keyClick(box, key); };
}

TEST_F(DumpRequestEntry, TheAddressBoxTakesHexDigitsAndMovesOnWithEnter) {
    TypeEach(
        *window_, controls_->address,
        {
            {"small letter made capital", "", Keys("a"), "A", "txtAddress"},
            {"hex digits", "", Keys("09AFaf"), "09AFAF", "txtAddress"},
            {"non-hex swallowed", "", Keys("g z-+. "), "", "txtAddress"},
            {"backspace deletes", "123", Key(Qt::Key_Backspace), "12", "txtAddress"},
            {"a ninth character is refused", "12345678", Keys("9"), "12345678", "txtAddress"},
            {"enter moves to the byte count", "400000", Key(Qt::Key_Return), "400000", "txtBytes"},
            {"keypad enter too", "400000", Key(Qt::Key_Enter), "400000", "txtBytes"},
        },
        [&] { return controls_->address->text(); },
        [&](const char* text) { controls_->address->setText(text); });
}

TEST_F(DumpRequestEntry, TheByteCountBoxTakesDecimalDigitsOnly) {
    TypeEach(
        *window_, controls_->bytes,
        {
            {"digits", "", Keys("0123456789"), "0123456789", "txtBytes"},
            {"letters swallowed", "", Keys("Aa-"), "", "txtBytes"},
            {"backspace swallowed", "1024", Key(Qt::Key_Backspace), "1024", "txtBytes"},
            {"an eleventh digit is refused", "1234567890", Keys("1"), "1234567890", "txtBytes"},
            {"enter moves to the dump button", "1024", Key(Qt::Key_Return), "1024", "cmdDump"},
        },
        [&] { return controls_->bytes->text(); },
        [&](const char* text) { controls_->bytes->setText(text); });
}

TEST_F(DumpRequestEntry, TheListingBoxTakesHexDigitsButNoBreaksOrSpaces) {
    TypeEach(
        *window_, controls_->listing,
        {
            {"small letter made capital", "", Keys("f"), "F", "rtxtProcessDump"},
            {"space swallowed", "", Keys(" "), "", "rtxtProcessDump"},
            {"enter swallowed", "", Key(Qt::Key_Return), "", "rtxtProcessDump"},
            {"keypad enter swallowed", "", Key(Qt::Key_Enter), "", "rtxtProcessDump"},
            {"other characters swallowed", "", Keys("g-xyz."), "", "rtxtProcessDump"},
            {"backspace passes", "AB", Key(Qt::Key_Backspace), "A", "rtxtProcessDump"},
        },
        [&] { return QString::fromStdString(controls_->listing->Text()); },
        [&](const char* text) {
            controls_->listing->SetText(text);
            controls_->listing->moveCursor(QTextCursor::End);
        });
}

// One key press with modifiers, as the window system delivers it: the text it types, if any.
std::function<void(QWidget*)> Chord(Qt::Key key, const char* text, Qt::KeyboardModifiers held) {
    return [=](QWidget* box) {
        QTest::sendKeyEvent(QTest::Click, box, key, QString::fromUtf8(text), held);
    };
}

std::function<void(QWidget*)> Then(std::function<void(QWidget*)> first,
                                   std::function<void(QWidget*)> second) {
    return [=](QWidget* box) {
        first(box);
        second(box);
    };
}

TEST_F(DumpRequestEntry, KeysHeldWithModifiersGoThroughTheFiltersAndShortcutsStillWork) {
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers altGr = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers meta = Qt::MetaModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Case {
        const char* what;
        QWidget* box;
        const char* before;
        std::function<void(QWidget*)> type;
        const char* after;
    };
    QWidget* address = controls_->address;
    QWidget* bytes = controls_->bytes;
    QWidget* listing = controls_->listing;
    const Case cases[] = {
        {"alt+g types nothing", address, "40", Chord(Qt::Key_G, "g", alt), "40"},
        {"alt+a is made capital", address, "40", Chord(Qt::Key_A, "a", alt), "40A"},
        {"altgr+q types nothing", address, "40", Chord(Qt::Key_Q, "@", altGr), "40"},
        {"meta+z types nothing", address, "40", Chord(Qt::Key_Z, "z", meta), "40"},
        {"ctrl+a selects all", address, "1234", Then(Chord(Qt::Key_A, "\x01", ctrl), Keys("5")),
         "5"},
        {"ctrl+v pastes unfiltered", address, "", Chord(Qt::Key_V, "\x16", ctrl), "x-1"},
        {"alt+a appends nothing", bytes, "1024", Chord(Qt::Key_A, "a", alt), "1024"},
        {"alt+5 is a digit", bytes, "1024", Chord(Qt::Key_5, "5", alt), "10245"},
        {"ctrl+backspace deletes nothing", bytes, "1024", Chord(Qt::Key_Backspace, "\b", ctrl),
         "1024"},
        {"shift+backspace deletes nothing", bytes, "1024", Chord(Qt::Key_Backspace, "\b", shift),
         "1024"},
        {"alt+space inserts nothing", listing, "AB", Chord(Qt::Key_Space, " ", alt), "AB"},
        {"ctrl+enter breaks no line", listing, "AB", Chord(Qt::Key_Return, "\r", ctrl), "AB"},
        {"shift+enter breaks no line", listing, "AB", Chord(Qt::Key_Return, "\r", shift), "AB"},
        {"alt+f is made capital", listing, "AB", Chord(Qt::Key_F, "f", alt), "ABF"},
        {"altgr+e types nothing", listing, "AB", Chord(Qt::Key_E, "€", altGr), "AB"},
    };
    QGuiApplication::clipboard()->setText("x-1");
    for (const Case& c : cases) {
        if (c.box == listing) {
            controls_->listing->SetText(c.before);
            controls_->listing->moveCursor(QTextCursor::End);
        } else {
            static_cast<QLineEdit*>(c.box)->setText(c.before);
        }
        c.box->setFocus();
        c.type(c.box);
        QApplication::processEvents();
        const QString text = c.box == listing ? QString::fromStdString(controls_->listing->Text())
                                              : static_cast<QLineEdit*>(c.box)->text();
        EXPECT_EQ(text, c.after) << c.what;
        EXPECT_EQ(window_->focusWidget(), c.box) << c.what;
    }
}

TEST_F(DumpRequestEntry, EnterInTheByteCountMovesPastTheDumpButtonWhileADumpRuns) {
    QString focusAfterEnter;
    QTimer::singleShot(0, [&] {
        controls_->bytes->setFocus();
        QTest::keyClick(controls_->bytes, Qt::Key_Return);
        QApplication::processEvents();
        focusAfterEnter = window_->focusWidget()->objectName();
        QTest::mouseClick(controls_->cancel, Qt::LeftButton);
    });
    Request("400000", "1048576");
    EXPECT_EQ(focusAfterEnter, "cmdEnd");
}

}  // namespace
