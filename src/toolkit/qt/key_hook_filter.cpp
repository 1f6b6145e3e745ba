#include "qt/key_hook_filter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace toolkit::qt {

namespace {

[[nodiscard]] bool IsPrintable(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7F; });
}

// The code a key press types, or nothing for one that types no character: Tab, arrows, Delete
// and the editing shortcuts (Ctrl without Alt: copy, paste, select all, undo...). Alt, AltGr
// (Ctrl+Alt on Windows) and Meta still type characters, so they go through the hook too.
[[nodiscard]] std::optional<int> TypedCharacter(const QKeyEvent& key) {
    switch (key.key()) {
        case Qt::Key_Backspace:
            return kBackspace;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kEnter;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
            return std::nullopt;
        default:
            break;
    }
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    const bool shortcut = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    const QString text = key.text();
    if (shortcut || text.isEmpty() || !IsPrintable(text)) {
        return std::nullopt;
    }
    // Composed text of several characters has no one code; it is offered as U+FFFD, which a
    // filter either lets through whole or swallows.
    return text.size() == 1 ? text.front().unicode() : kComposedText;
}

}  // namespace

KeyHookFilter::KeyHookFilter(QWidget* box, KeyHook hook)
    : QObject(box), box_(box), hook_(std::move(hook)) {}

void KeyHookFilter::Install(QWidget* box, KeyHook hook) {
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->installEventFilter(new KeyHookFilter(box, std::move(hook)));
}

bool KeyHookFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::KeyPress || forwarding_) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const std::optional<int> code = TypedCharacter(key);
    if (!code) {
        return false;
    }
    const int replaced = hook_(*code);
    if (replaced == *code) {
        return false;
    }
    if (replaced != 0) {
        QKeyEvent retyped(QEvent::KeyPress, key.key(), key.modifiers(),
                          QString(QChar(static_cast<char16_t>(replaced))));
        forwarding_ = true;
        QCoreApplication::sendEvent(box_, &retyped);
        forwarding_ = false;
    }
    return true;
}

}  // namespace toolkit::qt
