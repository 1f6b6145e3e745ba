#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

// An X server of the caller's own (Xvfb), ended with it; it must be ready within seconds, or
// Display() is empty.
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
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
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

// Points Qt's xcb platform at `server`; false, with a line said, where it did not start.
inline bool ShowQtOn(const XServer& server) {
    if (server.Display().empty()) {
        ::fprintf(stderr, "Xvfb did not start within 10 s\n");
        return false;
    }
    ::setenv("DISPLAY", (":" + server.Display()).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // There is no session bus beside this X server, and libdbus leaks when Qt looks for one.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
}

}  // namespace testsupport
