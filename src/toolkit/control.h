#pragma once

#include <memory>
#include <string>

#include "layout.h"

namespace toolkit {

class Window;
// What a control is on the back end's side; each back end defines it, and how it goes.
struct NativeControl;
struct NativeControlDeleter {
    NativeControlDeleter() = default;
    // The back end hands over what it made in a plain unique_ptr.
    template <class T>
    NativeControlDeleter(std::default_delete<T>) {}  // NOLINT(google-explicit-constructor)
    void operator()(NativeControl* native) const;
};
using NativeControlPtr = std::unique_ptr<NativeControl, NativeControlDeleter>;

// A control of a window. The window's native side owns what is on screen; this object is how
// the program reaches it, and lives as long as the window.
class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    [[nodiscard]] const std::string& Name() const { return name_; }
    [[nodiscard]] const Place& place() const { return place_; }

    void SetVisible(bool visible);
    // Shown within its window, whether or not the window itself is on screen.
    [[nodiscard]] bool IsVisible() const;
    void SetEnabled(bool enabled);
    [[nodiscard]] bool IsEnabled() const;
    void SetFont(const Font& font);
    // Moves it within its window; its size stays.
    void MoveTo(int leftTwips, int topTwips);
    // Gives it another size; its top left corner stays.
    void Resize(int widthTwips, int heightTwips);
    void Focus();
    // Whether it is the control of its window that has, or gets when shown, the focus.
    [[nodiscard]] bool HasFocus() const;

    [[nodiscard]] NativeControl& native() const { return *native_; }

protected:
    Control(Window& window, const Place& place, NativeControlPtr native);

private:
    Window& window_;
    std::string name_;
    Place place_;
    NativeControlPtr native_;
};

}  // namespace toolkit
