#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace toolkit {

// A top-level window of fixed client size whose load handler runs before it is first shown.
class Window : public QWidget {
    Q_OBJECT

public:
    Window(const QString& caption, int clientWidthTwips, int clientHeightTwips);

    // Shows the window without owner and not modal; the first call runs Form_Load() first.
    void Show();

    // The hourglass over the window and every control in it, or the default pointer again.
    void SetBusyPointer(bool busy);
    [[nodiscard]] bool busyPointer() const { return busy_; }

protected:
    // The load handler; it may run long and yield to events before the window is shown.
    virtual void Form_Load() {}

private:
    bool loaded_ = false;
    bool busy_ = false;
    // Controls that show a pointer of their own, and that pointer, while the window is busy.
    std::vector<std::pair<QPointer<QWidget>, QCursor>> ownPointers_;
};

// Keeps the focus in a window across a stretch in which controls are disabled or hidden, which
// makes the toolkit move it on: the control that had it gets it back, unless the user has put it
// somewhere else meanwhile.
class KeptFocus {
public:
    explicit KeptFocus(QWidget& window) : window_(window), had_(window.focusWidget()) {}
    // Marks where the focus went once the controls were disabled or hidden.
    void Displaced() { displaced_ = window_.focusWidget(); }
    void Restore();

private:
    QWidget& window_;
    QPointer<QWidget> had_;
    QPointer<QWidget> displaced_;
};

}  // namespace toolkit
