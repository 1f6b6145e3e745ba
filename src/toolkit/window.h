#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class Control;
class MenuBar;
struct NativeWindow;

// A top-level window of fixed client size, not modal, whose load handler runs before it is
// first shown. An owned window stays in front of its owner and goes before it does.
class Window {
public:
    Window(std::string_view caption, int clientWidthTwips, int clientHeightTwips,
           const Window* owner = nullptr);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The first call runs the load handler first.
    void Show();
    // Hides the window; it keeps its state and controls.
    void Hide();
    // Gives the client area another size; its controls stay where they are.
    void SetClientSize(int widthTwips, int heightTwips);
    [[nodiscard]] bool IsVisible() const;
    [[nodiscard]] std::string Caption() const;

    // The hourglass over the window and every control in it, or the default pointer again.
    void SetBusyPointer(bool busy);

    // What runs before the window is first shown; it may run long and yield to events.
    void OnLoad(std::function<void()> handler) { load_ = std::move(handler); }
    // What the close box does. Without a handler the window goes, and the program ends once no
    // window of it is shown.
    void OnCloseBox(std::function<void()> handler);
    // What Esc does where the control with the focus has no use for it; without a handler,
    // nothing.
    void OnEscape(std::function<void()> handler);

    // The control that has the focus in this window, or gets it when the window is shown.
    [[nodiscard]] Control* FocusedControl() const;
    // Its controls, in the order they were made.
    [[nodiscard]] const std::vector<Control*>& controls() const { return controls_; }
    // Its menu bar, if it has one.
    [[nodiscard]] MenuBar* menuBar() const { return menuBar_; }
    // Brings the window to the front and makes it the one that gets the keys.
    void Activate();
    // Moves the window, frame and all, beside `other` on the screen `other` is on, where it
    // covers least of `keepInView` and then of `keepClear`, controls of `other` (see
    // PlaceBeside in placement.h).
    void PlaceBeside(const Window& other, std::span<const Control* const> keepInView,
                     const Control& keepClear);
    // Whether the window's place on the screen lies over any part of `control`, a control of
    // another window.
    [[nodiscard]] bool Covers(const Control& control) const;

    [[nodiscard]] NativeWindow& native() const { return *native_; }

protected:
    // Lets the focus follow the controls by the tab indexes of their places, once all are made;
    // labels and hidden or disabled controls are passed over.
    void ApplyTabOrder();

private:
    friend class Control;
    friend class MenuBar;
    // The back end's part of Show() and SetBusyPointer().
    void ShowNative();
    void ApplyBusyPointer(bool busy);
    void ApplyNativeTabOrder(const std::vector<Control*>& order);
    void Adopt(Control& control) { controls_.push_back(&control); }
    void Abandon(Control& control);

    std::unique_ptr<NativeWindow> native_;
    std::vector<Control*> controls_;
    MenuBar* menuBar_ = nullptr;
    std::function<void()> load_;
    bool loaded_ = false;
    bool busy_ = false;
};

}  // namespace toolkit
