#include <QCloseEvent>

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

WindowWidget* WidgetOf(const Window& window) {
    return window.native().widget.get();
}

Window* WindowOf(QWidget* widget) {
    auto* window = qobject_cast<WindowWidget*>(widget);
    return window != nullptr ? &window->owner : nullptr;
}

}  // namespace qt

Window::Window(std::string_view caption, int clientWidthTwips, int clientHeightTwips)
    : native_(
          std::make_unique<NativeWindow>(NativeWindow{std::make_unique<qt::WindowWidget>(*this)})) {
    QWidget& widget = *native_->widget;
    widget.setWindowTitle(qt::FromUtf8(caption));
    widget.setFixedSize(TwipsToPixels(clientWidthTwips), TwipsToPixels(clientHeightTwips));
    widget.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
}

Window::~Window() = default;

void Window::ShowNative() {
    native_->widget->show();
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
