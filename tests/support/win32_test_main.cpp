// Runs GoogleTest with the Win32 toolkit set up, as main() sets it up for the program, on a
// desktop of the test's own: the foreground, the active window and the focus are per desktop,
// so tests that run side by side do not take them from one another. A message box that no test
// answers fails the test that opened it.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "driver.h"
#include "program.h"

namespace {

class OwnDesktop {
public:
    // A death test's child stays in its parent's window station, so that the parent sees what
    // the child left on the clipboard.
    explicit OwnDesktop(bool ownStation) {
        const std::wstring name = L"nozoki-test-" + std::to_wstring(::GetCurrentProcessId());
        // The clipboard is the window station's: one of its own keeps tests that copy and paste
        // side by side from reading each other's.
        station_ =
            ownStation ? ::CreateWindowStationW(name.c_str(), 0, GENERIC_ALL, nullptr) : nullptr;
        if (ownStation && (station_ == nullptr || !::SetProcessWindowStation(station_))) {
            std::fprintf(stderr,
                         "no window station of its own (%lu): the tests share one clipboard\n",
                         ::GetLastError());
        }
        desktop_ = ::CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        if (desktop_ == nullptr || !::SetThreadDesktop(desktop_)) {
            std::fprintf(stderr, "no desktop of its own (%lu): the tests share the default one\n",
                         ::GetLastError());
        }
    }
    ~OwnDesktop() {
        if (desktop_ != nullptr) {
            static_cast<void>(::CloseDesktop(desktop_));
        }
        if (station_ != nullptr) {
            static_cast<void>(::CloseWindowStation(station_));
        }
    }
    OwnDesktop(const OwnDesktop&) = delete;
    OwnDesktop& operator=(const OwnDesktop&) = delete;

private:
    HWINSTA station_ = nullptr;
    HDESK desktop_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const OwnDesktop desktop(GTEST_FLAG_GET(internal_run_death_test).empty());
    toolkit::Application application(argv[0]);
    const testsupport::UnansweredMessageGuard guard;
    return RUN_ALL_TESTS();
}
