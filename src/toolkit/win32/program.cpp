#include "program.h"

#include <windows.h>

#include <commctrl.h>

#include <system_error>

#include "backend.h"
#include "win32/native.h"
#include "win32/system.h"

namespace toolkit {

namespace win32 {

bool IsNavigationMessage(MSG& message) {
    if (message.hwnd == nullptr) {
        return false;
    }
    const HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    return WindowOf(root) != nullptr && ::IsDialogMessageW(root, &message) != FALSE;
}

void Deliver(MSG& message) {
    if (IsNavigationMessage(message)) {
        return;
    }
    static_cast<void>(::TranslateMessage(&message));
    static_cast<void>(::DispatchMessageW(&message));
}

}  // namespace win32

namespace backend {

void HandlePendingEvents() {
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The program's own loop, further out, is the one that ends on it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        win32::Deliver(message);
    }
}

void HandOverClipboard() {
    // The owner of a copy made only when a paste asks for it makes it now, as the system has
    // it do when the owner's window goes.
    const HWND owner = ::GetClipboardOwner();
    DWORD process = 0;
    if (owner != nullptr && ::GetWindowThreadProcessId(owner, &process) != 0 &&
        process == ::GetCurrentProcessId()) {
        ::SendMessageW(owner, WM_RENDERALLFORMATS, 0, 0);
    }
}

}  // namespace backend

struct Completion::Native {
    HANDLE event = nullptr;  // manual reset: it stays raised
};

Completion::Completion() : native_(std::make_unique<Native>()) {
    native_->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (native_->event == nullptr) {
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category());
    }
}

Completion::~Completion() {
    static_cast<void>(::CloseHandle(native_->event));
}

void Completion::Raise() {
    static_cast<void>(::SetEvent(native_->event));
}

bool Completion::WaitFor(std::chrono::milliseconds timeout) {
    return ::WaitForSingleObject(native_->event, static_cast<DWORD>(timeout.count())) ==
           WAIT_OBJECT_0;
}

bool HandleEventsUntil(Completion& done, const std::function<bool()>& giveUp) {
    const HANDLE event = done.native().event;
    for (;;) {
        // Input that came before the wait counts too, not only what comes during it.
        const DWORD woke =
            ::MsgWaitForMultipleObjectsEx(1, &event, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            return true;
        }
        backend::HandlePendingEvents();
        if (::WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
            return true;
        }
        if (giveUp()) {
            return false;
        }
    }
}

struct Application::Native {};

void QueueTab(Control& control) {
    const HWND box = win32::HwndOf(control);
    static_cast<void>(::PostMessageW(::GetAncestor(box, GA_ROOT), win32::kQueuedTab,
                                     reinterpret_cast<WPARAM>(box), 0));
}

void ShowMessage(Window& owner, std::string_view message, std::string_view title) {
    static_cast<void>(::MessageBoxW(win32::HwndOf(owner), win32::Wide(message).c_str(),
                                    win32::Wide(title).c_str(), MB_OK | MB_ICONWARNING));
}

Application::Application(char*) : native_(std::make_unique<Native>()) {
    using SetAwareness = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    // The manifest asks for the same; this covers a program started without it.
    if (const auto setAwareness =
            win32::SystemFunction<SetAwareness>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
        static_cast<void>(setAwareness(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    }
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS;
    static_cast<void>(::InitCommonControlsEx(&controls));
}

Application::~Application() = default;

int Application::Run() {
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        win32::Deliver(message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace toolkit
