#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

class Window;
struct NativeMenuBar;
struct NativeMenuItem;

// One command of a menu. A check item turns its check over each time it is chosen, before its
// handler runs.
class MenuItem {
public:
    MenuItem(std::unique_ptr<NativeMenuItem> native, std::string_view caption, bool checkItem);
    ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    [[nodiscard]] const std::string& Caption() const { return caption_; }
    [[nodiscard]] bool IsCheckItem() const { return checkItem_; }
    void SetEnabled(bool enabled);
    [[nodiscard]] bool IsEnabled() const;
    void SetChecked(bool checked);
    [[nodiscard]] bool IsChecked() const;

    [[nodiscard]] NativeMenuItem& native() const { return *native_; }

private:
    std::unique_ptr<NativeMenuItem> native_;
    std::string caption_;
    bool checkItem_;
};

// The menu bar of a window, above its client area, which keeps its size: on Windows outside
// it, elsewhere the window grows by the bar. Captions are UTF-8 with & before the access key,
// as in "ファイル(&F)". Alt or F10 leads to the bar, the access keys open its menus and choose
// their items, Esc leaves, as the desktop has it: on Windows F10 lights the bar as Alt does,
// elsewhere it opens the first menu.
class MenuBar {
public:
    explicit MenuBar(Window& window);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // A menu at the right end of the bar; items are added to the menu last added.
    void AddMenu(std::string_view caption);
    MenuItem& AddItem(std::string_view caption, std::function<void()> handler);
    MenuItem& AddCheckItem(std::string_view caption, std::function<void(bool checked)> handler);

    // Runs just before any of the bar's menus opens, so that its items can be brought up to
    // date first.
    void OnMenuOpening(std::function<void()> handler);

    // Every item, of every menu, in the order they were added.
    [[nodiscard]] const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    [[nodiscard]] NativeMenuBar& native() const { return *native_; }

private:
    Window& window_;
    std::unique_ptr<NativeMenuBar> native_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    std::function<void()> opening_;
};

}  // namespace toolkit
