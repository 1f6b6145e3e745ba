#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <vector>

#include "placement.h"
#include "qt/native.h"
#include "twips.h"

namespace toolkit {

namespace qt {

void WindowWidget::closeEvent(QCloseEvent* event) {
    event->accept();
    if (closeBox) {
        closeBox();
    }
}

// Keys reach the window only when the control with the focus has no use for them.
void WindowWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && escape) {
        event->accept();
        const auto handler = escape;
        handler();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

[[nodiscard]] ScreenRect ScreenRectOf(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

[[nodiscard]] ScreenRect ScreenPlaceOf(const QWidget& control) {
    return ScreenRectOf(QRect(control.mapToGlobal(QPoint(0, 0)), control.size()));
}

// Moves a shown window whose frame stood at `before` and now has the size it has back onto the
// work area of its screen, as far as it passes the right or bottom edge.
void KeepOnWorkArea(QWidget& widget, const QRect& before) {
    const QScreen* screen = widget.screen();
    if (!widget.isVisible() || screen == nullptr) {
        return;
    }
    const QSize frame = widget.frameGeometry().size();
    const ScreenRect place = ResizedWithin(ScreenRectOf(before), frame.width(), frame.height(),
                                           ScreenRectOf(screen->availableGeometry()));
    if (place.left != before.left() || place.top != before.top()) {
        widget.move(place.left, place.top);
    }
}

}  // namespace

void FixSize(QWidget& widget, const QSize& size) {
    widget.setFixedSize(size);
    // Scaled, Qt asks the window manager to size the window in steps of a scaled pixel from a
    // base of its own, between which a size of an odd number of pixels may fall: the manager
    // would cut the window to a step once it changes. The one size is its own base.
    if (QWindow* window = widget.windowHandle()) {
        window->setBaseSize(size);
    }
}

// A size the window takes once shown, not asked for by SetClientSize (a late layout, a size the
// window system settles on after mapping it), keeps it on the screen as one asked for does.
void WindowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().isValid() && event->oldSize() != event->size()) {
        const QRect frame = frameGeometry();
        KeepOnWorkArea(*this,
                       QRect(frame.topLeft(), frame.size() - event->size() + event->oldSize()));
    }
}

WindowWidget* WidgetOf(const Window& window) {
    return window.native().widget.get();
}

Window* WindowOf(QWidget* widget) {
    auto* window = qobject_cast<WindowWidget*>(widget);
    return window != nullptr ? &window->owner : nullptr;
}

}  // namespace qt

void qt::FitMenuBar(const Window& window, QWidget& bar) {
    QWidget& widget = *qt::WidgetOf(window);
    QWidget& client = *window.native().client;
    const int height = bar.sizeHint().height();
    bar.setGeometry(0, 0, client.width(), height);
    client.move(0, height);
    qt::FixSize(widget, QSize(client.width(), client.height() + height));
}

Window::Window(std::string_view caption, int clientWidthTwips, int clientHeightTwips,
               const Window* owner)
    : native_(std::make_unique<NativeWindow>(
          NativeWindow{std::make_unique<qt::WindowWidget>(*this), nullptr})) {
    QWidget& widget = *native_->widget;
    if (owner != nullptr) {
        widget.setParent(qt::WidgetOf(*owner), Qt::Window);
    }
    widget.setWindowTitle(qt::FromUtf8(caption));
    const QSize client(TwipsToPixels(clientWidthTwips), TwipsToPixels(clientHeightTwips));
    native_->client = new QWidget(&widget);
    native_->client->setGeometry(QRect(QPoint(0, 0), client));
    qt::FixSize(widget, client);
    widget.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

Window::~Window() = default;

void Window::ShowNative() {
    QWidget& widget = *native_->widget;
    // Made before it is shown, so that the window manager places it knowing the base of its size.
    static_cast<void>(widget.winId());
    qt::FixSize(widget, widget.size());
    widget.show();
}

void Window::Activate() {
    native_->widget->raise();
    native_->widget->activateWindow();
}

void Window::SetClientSize(int widthTwips, int heightTwips) {
    QWidget& widget = *native_->widget;
    QWidget& client = *native_->client;
    const QRect before = widget.frameGeometry();
    client.resize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    if (auto* bar = widget.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        qt::FitMenuBar(*this, *bar);
    } else {
        qt::FixSize(widget, client.size());
    }
    // A shown window that grows stays on its screen; a hidden one is placed when it shows.
    qt::KeepOnWorkArea(widget, before);
}

void Window::PlaceBeside(const Window& other, std::span<const Control* const> keepInView,
                         const Control& keepClear) {
    QWidget& widget = *native_->widget;
    const QWidget& beside = *other.native_->widget;
    const QScreen* screen = beside.screen();
    if (screen == nullptr) {
        return;
    }
    // A window not yet on screen has no frame of its own yet: it gets one like its owner's.
    const QMargins frame =
        widget.isVisible() ? QMargins()
                           : QMargins(beside.geometry().left() - beside.frameGeometry().left(),
                                      beside.geometry().top() - beside.frameGeometry().top(),
                                      beside.frameGeometry().right() - beside.geometry().right(),
                                      beside.frameGeometry().bottom() - beside.geometry().bottom());
    std::vector<ScreenRect> inView;
    for (const Control* control : keepInView) {
        inView.push_back(qt::ScreenPlaceOf(*qt::WidgetOf(*control)));
    }
    const ScreenRect place = toolkit::PlaceBeside(qt::ScreenRectOf(widget.frameGeometry() + frame),
                                                  qt::ScreenRectOf(beside.frameGeometry()), inView,
                                                  qt::ScreenPlaceOf(*qt::WidgetOf(keepClear)),
                                                  qt::ScreenRectOf(screen->availableGeometry()));
    // A window's position is its frame's.
    widget.move(place.left, place.top);
}

bool Window::Covers(const Control& control) const {
    return Overlap(qt::ScreenRectOf(native_->widget->frameGeometry()),
                   qt::ScreenPlaceOf(*qt::WidgetOf(control))) > 0;
}

void Window::Hide() {
    native_->widget->hide();
}

bool Window::IsVisible() const {
    return native_->widget->isVisible();
}

std::string Window::Caption() const {
    return native_->widget->windowTitle().toStdString();
}

void Window::OnCloseBox(std::function<void()> handler) {
    native_->widget->closeBox = std::move(handler);
}

void Window::OnEscape(std::function<void()> handler) {
    native_->widget->escape = std::move(handler);
}

void Window::ApplyBusyPointer(bool busy) {
    qt::WindowWidget& widget = *native_->widget;
    if (busy) {
        for (QWidget* control : widget.findChildren<QWidget*>()) {
            if (control->testAttribute(Qt::WA_SetCursor)) {
                widget.ownPointers.emplace_back(control, control->cursor());
                control->setCursor(Qt::WaitCursor);
            }
        }
        widget.setCursor(Qt::WaitCursor);
        return;
    }
    for (const auto& [control, pointer] : widget.ownPointers) {
        if (control) {
            control->setCursor(pointer);
        }
    }
    widget.ownPointers.clear();
    widget.unsetCursor();
}

}  // namespace toolkit
