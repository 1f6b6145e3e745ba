#pragma once

// What the toolkit's objects are on the Qt side. Only the Qt back end and the tests and
// benchmarks that drive it through Qt include this.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "control.h"
#include "layout.h"
#include "window.h"

class QCloseEvent;
class QKeyEvent;
class QResizeEvent;

namespace toolkit {

struct NativeControl {
    QWidget* widget;  // owned by its window's widget
};

namespace qt {

// The top-level widget of a window.
class WindowWidget final : public QWidget {
    Q_OBJECT

public:
    explicit WindowWidget(Window& owner) : owner(owner) {}
    Window& owner;
    std::function<void()> closeBox;
    std::function<void()> escape;
    // Controls that show a pointer of their own, and that pointer, while the window is busy.
    std::vector<std::pair<QPointer<QWidget>, QCursor>> ownPointers;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// Places a control's widget in its window and names it.
[[nodiscard]] std::unique_ptr<NativeControl> Adopt(Window& window, const Place& place,
                                                   QWidget* widget);

[[nodiscard]] QWidget* WidgetOf(const Control& control);
[[nodiscard]] WindowWidget* WidgetOf(const Window& window);
// The toolkit window whose top-level widget this is, if it is one.
[[nodiscard]] Window* WindowOf(QWidget* widget);

[[nodiscard]] QString FromUtf8(std::string_view text);

// Gives a window the one size it may have.
void FixSize(QWidget& widget, const QSize& size);

// Places the window's menu bar above its client area and grows the window by the bar's height.
void FitMenuBar(const Window& window, QWidget& bar);

}  // namespace qt

struct NativeWindow {
    std::unique_ptr<qt::WindowWidget> widget;
    // The client area, which holds the controls; a menu bar stands above it.
    QWidget* client;
};

}  // namespace toolkit
