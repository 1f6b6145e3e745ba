#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>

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
    widget.setFixedSize(client.width(), client.height() + height);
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
    widget.setFixedSize(client);
    widget.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

Window::~Window() = default;

void Window::ShowNative() {
    native_->widget->show();
}

void Window::Activate() {
    native_->widget->raise();
    native_->widget->activateWindow();
}

void Window::SetClientSize(int widthTwips, int heightTwips) {
    QWidget& widget = *native_->widget;
    QWidget& client = *native_->client;
    client.resize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    if (auto* bar = widget.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        qt::FitMenuBar(*this, *bar);
    } else {
        widget.setFixedSize(client.size());
    }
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
