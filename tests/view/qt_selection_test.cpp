// The X primary selection of the listing box, on a real X server: an Xvfb of the test's own,
// with Qt's xcb platform, since other platforms have no primary selection.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver.h"
#include "rich_text_box.h"
#include "window.h"

namespace {

constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

std::string PrimarySelection() {
    return QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString();
}

void SelectAll() {
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
}

TEST(ListingBoxPrimarySelection, IsWhatIsSelectedAsItWasWhenSelected) {
    const std::string listing = "\r\n00400000  4D 5A \r\n00400010  90 00 ";
    const struct {
        const char* what;
        bool takenBeforeTheChange;
        void (*change)(toolkit::RichTextBox&);
    } cases[] = {
        {"the box set anew", false, [](toolkit::RichTextBox& box) { box.SetText("AB"); }},
        {"the selection typed over", false, [](toolkit::RichTextBox&) { testsupport::Type("A"); }},
        {"taken, then the box set anew", true,
         [](toolkit::RichTextBox& box) { box.SetText("AB"); }},
    };
    for (const auto& c : cases) {
        toolkit::Window window{"listing", 6000, 4500};
        toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
        window.Show();
        testsupport::Activate(window);
        box.SetText(listing);
        box.Focus();
        SelectAll();
        if (c.takenBeforeTheChange) {
            EXPECT_EQ(PrimarySelection(), box.Text()) << c.what;
        }
        c.change(box);
        EXPECT_EQ(PrimarySelection(), listing) << c.what;
    }
}

TEST(ListingBoxPrimarySelection, IsPartOfTheTextWhenPartIsSelected) {
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
    window.Show();
    testsupport::Activate(window);
    box.SetText("AB\r\nCD\r\nEF");
    box.Focus();
    SelectAll();
    testsupport::Press(testsupport::Key::Up, {.shift = true});
    EXPECT_EQ(PrimarySelection(), "AB\r\nCD");
}

// An X server for the tests, ended with them; it must be ready within seconds.
class XServer {
public:
    XServer() {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // It ends with its parent, however that ends, and holds none of its output open.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') {
            display_ += c;
        }
        ::close(ready[0]);
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    [[nodiscard]] const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const XServer server;
    if (server.Display().empty()) {
        std::fprintf(stderr, "Xvfb did not start within 10 s\n");
        return 1;
    }
    ::setenv("DISPLAY", (":" + server.Display()).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // There is no session bus beside this X server, and libdbus leaks when Qt looks for one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
