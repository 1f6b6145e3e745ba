#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace toolkit {

// Sees the code of each character typed into a box and returns the code to insert instead:
// the same code lets it through, another code inserts that character, 0 swallows it.
// Backspace and Enter reach it whatever modifiers are held; Tab, arrows, Delete and the Ctrl
// shortcuts type no character and pass by.
using KeyHook = std::function<int(int code)>;

inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;

class KeyHookFilter final : public QObject {
    Q_OBJECT

public:
    // Filters the keys typed into `box`, and turns input methods off there, so that no text
    // reaches it around the hook. The filter is owned by the box.
    static void Install(QWidget* box, KeyHook hook);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyHookFilter(QWidget* box, KeyHook hook);

    QWidget* box_;
    KeyHook hook_;
    bool forwarding_ = false;
};

}  // namespace toolkit
