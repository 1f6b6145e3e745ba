/*
 * Puts a window's menus on a QMenuBar and runs the program's handlers when the user picks from
 * them. AddMenu makes the menu that later AddItem and AddCheckItem calls fill, so it has to come
 * before them. Each item wraps a QAction that belongs to its Qt menu, and the wrapper holds only a
 * plain pointer to it.
 */
#include "menu_bar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "qt/native.h"

namespace toolkit {

struct NativeMenuBar {
    QMenuBar* bar;  // owned by its window's widget
    QMenu* last = nullptr;
};

struct NativeMenuItem {
    QAction* action;  // owned by its menu
};

MenuItem::MenuItem(std::unique_ptr<NativeMenuItem> native, std::string_view caption, bool checkItem)
    : native_(std::move(native)), caption_(caption), checkItem_(checkItem) {}

// Defined here, where NativeMenuItem is complete, because unique_ptr needs the full type to delete
// it.
MenuItem::~MenuItem() = default;

void MenuItem::SetEnabled(bool enabled) {
    native_->action->setEnabled(enabled);
}

bool MenuItem::IsEnabled() const {
    return native_->action->isEnabled();
}

// QAction::setChecked emits toggled but not triggered, so a change made here does not run the
// item's handler.
void MenuItem::SetChecked(bool checked) {
    native_->action->setChecked(checked);
}

bool MenuItem::IsChecked() const {
    return native_->action->isChecked();
}

MenuBar::MenuBar(Window& window)
    : window_(window),
      native_(std::make_unique<NativeMenuBar>(NativeMenuBar{new QMenuBar(qt::WidgetOf(window))})) {
    QMenuBar* bar = native_->bar;
    // In the window whatever the desktop, so that the controls keep their places under it.
    bar->setNativeMenuBar(false);
    // A lone Alt leads to the bar already; F10 opens its first menu, as on the GNOME desktop.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), qt::WidgetOf(window));
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        if (!bar->actions().isEmpty()) {
            bar->setActiveAction(bar->actions().front());
        }
    });
    window_.menuBar_ = this;
    qt::FitMenuBar(window_, *bar);
}

MenuBar::~MenuBar() {
    window_.menuBar_ = nullptr;
}

// The menus look the handler up each time they open, so it also takes effect for menus added
// earlier.
void MenuBar::OnMenuOpening(std::function<void()> handler) {
    opening_ = std::move(handler);
}

void MenuBar::AddMenu(std::string_view caption) {
    native_->last = native_->bar->addMenu(qt::FromUtf8(caption));
    QObject::connect(native_->last, &QMenu::aboutToShow, native_->last, [this] {
        if (opening_) {
            opening_();
        }
    });
    qt::FitMenuBar(window_, *native_->bar);
}

MenuItem& MenuBar::AddItem(std::string_view caption, std::function<void()> handler) {
    QAction* action = native_->last->addAction(qt::FromUtf8(caption));
    QObject::connect(action, &QAction::triggered, action,
                     [handler = std::move(handler)] { handler(); });
    // The list holds pointers, so the returned reference stays good when later items make the list
    // grow.
    return *items_.emplace_back(std::make_unique<MenuItem>(
        std::make_unique<NativeMenuItem>(NativeMenuItem{action}), caption, false));
}

MenuItem& MenuBar::AddCheckItem(std::string_view caption,
                                std::function<void(bool checked)> handler) {
    QAction* action = native_->last->addAction(qt::FromUtf8(caption));
    action->setCheckable(true);
    // Qt flips the check mark before it emits triggered: picking an unchecked item passes true.
    QObject::connect(action, &QAction::triggered, action,
                     [handler = std::move(handler)](bool checked) { handler(checked); });
    return *items_.emplace_back(std::make_unique<MenuItem>(
        std::make_unique<NativeMenuItem>(NativeMenuItem{action}), caption, true));
}

}  // namespace toolkit
