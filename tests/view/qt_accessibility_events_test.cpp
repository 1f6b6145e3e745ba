// What a screen reader is told of the listing box's changes: the text inserted, removed and
// replaced, the caret and the selection, after the user's input and the program's own
// changes. Qt tells assistive technology only while an AT-SPI bus is there, so these run on an
// X server, a session bus and an accessibility bus of their own.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "driver.h"
#include "qt/native.h"
#include "rich_text_box.h"
#include "window.h"
#include "x_server_main_linux.h"

namespace {

using testsupport::Key;

// Turns Qt's accessibility updates into short text lines and compares them with expected lists.
// The main function starts the buses, waits until accessibility is active and installs Note, which
// adds a line to Seen() for an event of the object in `watched`. ShownBox puts a box on screen,
// points `watched` at it and empties the record; a test then acts, lets pending events run and
// compares. Handler and tests share Seen() and `watched`, so a test clears the record after its
// own preparations, or their events would count as results.
constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

// A program of the test's own, in a process group of its own that ends with it or with the
// test; what it prints on the descriptor `say` is read back through Said().
class Helper {
public:
    // A `say` of 0 or more is the descriptor the program writes on. If the pipe can't be made,
    // nothing is started and both members stay -1: Said() then gives an empty string and the
    // destructor does nothing. The command is taken by value because execvp wants pointers to
    // mutable characters.
    Helper(std::vector<std::string> command, int say = -1) {
        int pipe[2] = {-1, -1};
        // O_CLOEXEC has the exec close the pipe's own ends in the child; the copy dup2 makes on
        // `say` doesn't carry the flag and stays open for the program.
        if (say >= 0 && ::pipe2(pipe, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        // The child must not run on into the test's code: if execvp fails, _exit ends it without
        // the exit handlers it inherited.
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (say >= 0) {
                ::dup2(pipe[1], say);
            }
            std::vector<char*> arguments;
            for (std::string& argument : command) {
                arguments.push_back(argument.data());
            }
            arguments.push_back(nullptr);
            ::execvp(arguments[0], arguments.data());
            ::_exit(127);
        }
        // While the parent kept its write end open, a program that died would bring no end of
        // file, and Said() would sit out its time limit.
        if (say >= 0) {
            ::close(pipe[1]);
            said_ = pipe[0];
        }
    }
    ~Helper() {
        if (said_ >= 0) {
            ::close(said_);
        }
        // The negative number sends the signal to the whole process group, so programs that this
        // one started in it get it too. After a failed fork pid_ is -1, and without the test kill
        // would be aimed at process 1.
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would close the same descriptor and signal the same group a second time.
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // The first line it says, waited for up to five seconds.
    [[nodiscard]] std::string Said() const {
        // Reads one character at a time so that nothing past the line break is consumed. The time
        // limit applies to the wait for each character. On a timeout or end of file it gives back
        // what has come so far, which is empty if nothing did.
        std::string line;
        pollfd wait{said_, POLLIN, 0};
        char c = 0;
        while (said_ >= 0 && ::poll(&wait, 1, 5000) == 1 && ::read(said_, &c, 1) == 1 &&
               c != '\n') {
            line += c;
        }
        return line;
    }

private:
    pid_t pid_ = -1;
    int said_ = -1;
};

// What the handler saw of the listing box, one line an event.
std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
}
// Null while no ShownBox is ready, so that a box's own set-up and teardown stay out of the record.
QObject* watched = nullptr;

void Note(QAccessibleEvent* event) {
    if (event->object() != watched) {
        return;
    }
    const auto text = [](const QString& units) { return '"' + units.toStdString() + '"'; };
    std::string seen;
    switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            seen = "insert " + std::to_string(inserted->changePosition()) + " " +
                   text(inserted->textInserted());
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            seen = "remove " + std::to_string(removed->changePosition()) + " " +
                   text(removed->textRemoved());
            break;
        }
        case QAccessible::TextUpdated: {
            const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
            seen = "update " + std::to_string(updated->changePosition()) + " " +
                   text(updated->textRemoved()) + " " + text(updated->textInserted());
            break;
        }
        case QAccessible::TextCaretMoved:
            seen =
                "caret " +
                std::to_string(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition());
            break;
        case QAccessible::TextSelectionChanged: {
            const auto* selected = static_cast<QAccessibleTextSelectionEvent*>(event);
            seen = "select " + std::to_string(selected->selectionStart()) + " " +
                   std::to_string(selected->selectionEnd());
            break;
        }
        // Other kinds of event, such as a change of focus, leave no line, so the expected lists
        // hold text, caret and selection events alone.
        default:
            return;
    }
    Seen().push_back(seen);
}

// The order matters: `watched` is set after the text and the focus, pending events are run, and
// the record is emptied last. The destructor's body runs before the members go, so `watched` is
// null by the time the widget is destroyed.
struct ShownBox {
    explicit ShownBox(const std::string& text) {
        window.Show();
        testsupport::Activate(window);
        box.SetText(text);
        box.Focus();
        watched = toolkit::qt::WidgetOf(box);
        QApplication::processEvents();
        Seen().clear();
    }
    ~ShownBox() { watched = nullptr; }
    ShownBox(const ShownBox&) = delete;
    ShownBox& operator=(const ShownBox&) = delete;

    toolkit::Window window{"listing", 6000, 4500};
    // Declared after the window it is built in, and so destroyed before it.
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
};

using Events = std::vector<std::string>;

TEST(ListingBoxAccessibility, TellsOfTheUsersEditsCaretAndSelection) {
    // The text has 15 characters and End puts the caret at 15. A typed "f" is thus inserted at 15
    // and the caret goes to 16, while Left goes to 14.
    const struct {
        const char* what;
        void (*act)();
        Events events;
    } cases[] = {
        {"a typed digit", [] { testsupport::Type("f"); }, {"insert 15 \"f\"", "caret 16"}},
        {"a caret move", [] { testsupport::Press(Key::Left); }, {"caret 14"}},
        {"a selection and its end",
         [] {
             testsupport::Press(Key::Left, {.shift = true});
             // Right without shift ends the selection 14 to 15 at its far edge, so the caret
             // returns to 15 and an empty selection is told as "select 15 15".
             testsupport::Press(Key::Right);
         },
         {"caret 14", "select 14 15", "caret 15", "select 15 15"}},
        {"a paste over the selection",
         [] {
             testsupport::SetClipboard("EE");
             testsupport::Press(Key::Left, {.shift = true});
             testsupport::Press(Key::Left, {.shift = true});
             // Two steps left selected "5A", 13 to 15; clearing here leaves the paste's events
             // alone in the record.
             Seen().clear();
             testsupport::Press({Key::Letter, {.ctrl = true}, "v"});
         },
         {"update 13 \"5A\" \"EE\"", "caret 15", "select 15 15"}},
        {"a cut",
         [] {
             testsupport::Press(Key::Left, {.shift = true});
             testsupport::Press(Key::Left, {.shift = true});
             Seen().clear();
             // The caret already stood at 13, the selection's moving end, so the cut tells of no
             // caret move.
             testsupport::Press({Key::Letter, {.ctrl = true}, "x"});
         },
         {"remove 13 \"5A\"", "select 13 13"}},
        {"an undo",
         [] {
             // Backspace takes the "A" at 14. The undo puts it back and selects it, which moves
             // the caret from 14 to 15.
             testsupport::Press(Key::Backspace);
             Seen().clear();
             testsupport::Press({Key::Letter, {.ctrl = true}, "z"});
         },
         {"insert 14 \"A\"", "caret 15", "select 14 15"}},
    };
    for (const auto& c : cases) {
        ShownBox shown("00400000  4D 5A");
        testsupport::Press(Key::End);
        Seen().clear();
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(Seen(), c.events) << c.what;
    }
}

TEST(ListingBoxAccessibility, TellsOfTheProgramsOwnChanges) {
    // The five blanks in the expected events match "00 11" in length, not in content: replacing or
    // clearing the whole text reports the old text as spaces. An append leaves the caret at 5, so
    // no caret event follows it.
    const struct {
        const char* what;
        void (*change)(toolkit::RichTextBox&);
        Events events;
    } cases[] = {
        {"set anew",
         [](toolkit::RichTextBox& box) { box.SetText("AB"); },
         {"update 0 \"     \" \"AB\"", "caret 0"}},
        {"emptied",
         [](toolkit::RichTextBox& box) { box.Clear(); },
         {"remove 0 \"     \"", "caret 0"}},
        {"appended to", [](toolkit::RichTextBox& box) { box.Append("77 "); }, {"insert 5 \"77 \""}},
        {"its opening break dropped",
         [](toolkit::RichTextBox& box) {
             box.SetText("\r\nAB");
             // Leaves out the events of SetText; the caret is at 0 by then, so dropping the break
             // moves nothing but text.
             Seen().clear();
             box.DropOpeningBreak();
         },
         {"remove 0 \"\r\n\""}},
    };
    for (const auto& c : cases) {
        ShownBox shown("00 11");
        testsupport::Press(Key::End);
        Seen().clear();
        c.change(shown.box);
        QApplication::processEvents();
        EXPECT_EQ(Seen(), c.events) << c.what;
    }
}

// A dump is written into the hidden box, and told once, whole, when the box shows again.
TEST(ListingBoxAccessibility, TellsOfADumpOnceWhenTheBoxShowsItsListing) {
    ShownBox shown("00 11");
    const std::string hex = "4D5A9000";
    shown.box.SetVisible(false);
    shown.box.Clear();
    shown.box.BeginDump(hex, 0x00400000, 8);
    // Eight hex digits make four bytes, reported as written one by one; none of these steps may
    // cause an event while the box is hidden.
    for (std::size_t byte = 1; byte <= 4; ++byte) {
        shown.box.SetDumpWritten(byte);
    }
    shown.box.DropOpeningBreak();
    QApplication::processEvents();
    EXPECT_EQ(Seen(), Events{}) << "told while hidden";
    // The single update spans from the text last told, "00 11", to the finished row. The Clear()
    // in between is never told separately, hence five blanks as the removed text.
    shown.box.SetVisible(true);
    QApplication::processEvents();
    EXPECT_EQ(Seen(), Events{"update 0 \"     \" \"00400000  4D 5A 90 00 \""});
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunOnOwnXServer(argc, argv, [](int& count, char** values) {
        // The session bus, and the accessibility bus that its launcher starts on it.
        const Helper session({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, 3);
        const std::string address = session.Said();
        if (address.empty()) {
            ::fprintf(stderr, "dbus-daemon gave no address within 5 s\n");
            return 1;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // Started after the bus address is in the environment, which the child inherits.
        const Helper launcher({"/usr/libexec/at-spi-bus-launcher"});
        // As with a screen reader running.
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        // Makes Qt use its own event dispatcher in place of GLib's; like the variables before it,
        // it must be set before the QApplication exists.
        qputenv("QT_NO_GLIB", "1");
        QApplication app(count, values);
        QElapsedTimer waited;
        waited.start();
        // Accessibility comes up through events, so the loop keeps processing them; without this
        // wait the tests could run before Qt sends any updates.
        while (!QAccessible::isActive() && waited.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (!QAccessible::isActive()) {
            ::fprintf(stderr, "Qt's accessibility did not come up within 5 s\n");
            return 1;
        }
        QAccessible::installUpdateHandler(Note);
        return RUN_ALL_TESTS();
    });
}
