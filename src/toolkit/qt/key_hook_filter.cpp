#include "qt/key_hook_filter.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

#include <optional>

namespace toolkit::qt {

namespace {

// Whether a text box inserts `text` from a key press with `modifiers` held, judged as Qt's
// line and plain-text edits judge it: format characters always, plain Ctrl and Ctrl+Shift
// nothing else (a keypad key or Meta beside Ctrl still types), otherwise what is printable.
[[nodiscard]] bool Inserts(const QString& text, Qt::KeyboardModifiers modifiers) {
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format) {
        return true;
    }
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    const bool pair = first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate();
    return first.isPrint() || first.category() == QChar::Other_PrivateUse || pair || first == u'\t';
}

// Backspace, tab, line feed and carriage return: what Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M type,
// characters like any other to a hook, where the other control characters are shortcuts.
[[nodiscard]] bool IsTypingControl(char16_t unit) {
    return unit == u'\b' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// The code a key press types, or nothing for one that types no character: Tab, arrows, Delete
// and the editing shortcuts (copy, paste, select all, undo...).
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
    const QString text = key.text();
    if (text.size() == 1 && IsTypingControl(text.front().unicode())) {
        return text.front().unicode();
    }
    if (!Inserts(text, key.modifiers())) {
        return std::nullopt;
    }
    // Composed text of several characters has no one code; it is offered as U+FFFD, which a
    // filter either lets through whole or swallows.
    return text.size() == 1 ? text.front().unicode() : kComposedText;
}

// What is left of text an input method commits once each character has been through the
// hook, as if typed on its own.
[[nodiscard]] QString Filtered(const QString& committed, const KeyHook& hook) {
    QString kept;
    for (qsizetype at = 0; at < committed.size(); ++at) {
        const bool pair = committed[at].isHighSurrogate() && at + 1 < committed.size() &&
                          committed[at + 1].isLowSurrogate();
        const QString one = committed.mid(at, pair ? 2 : 1);
        at += pair ? 1 : 0;
        if (!Inserts(one, Qt::NoModifier)) {
            continue;
        }
        const int code = pair ? kComposedText : one.front().unicode();
        const int replaced = hook(code);
        if (replaced == code) {
            kept += one;
        } else if (replaced != 0) {
            kept += QChar(static_cast<char16_t>(replaced));
        }
    }
    return kept;
}

}  // namespace

KeyHookFilter::KeyHookFilter(QWidget* box, KeyHook hook)
    : QObject(box), box_(box), hook_(std::move(hook)) {}

void KeyHookFilter::Install(QWidget* box, KeyHook hook) {
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->installEventFilter(new KeyHookFilter(box, std::move(hook)));
}

bool KeyHookFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || forwarding_) {
        return false;
    }
    if (event->type() == QEvent::InputMethod) {
        return Commit(static_cast<const QInputMethodEvent&>(*event));
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const std::optional<int> code = TypedCharacter(key);
    if (!code) {
        return false;
    }
    // A control character typed with Ctrl reaches the box as its own key with nothing held,
    // Backspace or Enter: the boxes act upon those keys, not upon the chords. Ctrl+Backspace
    // would delete a word; let through, it deletes a character, as on Windows.
    const bool ctrlBackspace =
        key.key() == Qt::Key_Backspace && (key.modifiers() & Qt::ControlModifier) != 0;
    const bool chord = ctrlBackspace || (*code < 0x20 && key.key() != Qt::Key_Backspace &&
                                         key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter);
    const int replaced = hook_(*code);
    if (replaced == *code && !chord) {
        return false;
    }
    if (replaced != 0) {
        const Qt::Key own = replaced == kBackspace ? Qt::Key_Backspace
                            : replaced == kEnter   ? Qt::Key_Return
                                                   : Qt::Key_unknown;
        QKeyEvent retyped(QEvent::KeyPress, chord ? own : static_cast<Qt::Key>(key.key()),
                          chord ? Qt::NoModifier : key.modifiers(),
                          QString(QChar(static_cast<char16_t>(replaced))));
        forwarding_ = true;
        QCoreApplication::sendEvent(box_, &retyped);
        forwarding_ = false;
    }
    return true;
}

// Input methods are off in the box, but an input method event may still be sent to it: only
// what the hook lets through of its commit reaches the box, with no preedit text and nothing
// around the caret replaced.
bool KeyHookFilter::Commit(const QInputMethodEvent& event) {
    const QString kept = Filtered(event.commitString(), hook_);
    if (kept.isEmpty()) {
        return true;
    }
    QInputMethodEvent filtered(QString(), {});
    filtered.setCommitString(kept);
    forwarding_ = true;
    QCoreApplication::sendEvent(box_, &filtered);
    forwarding_ = false;
    return true;
}

}  // namespace toolkit::qt
