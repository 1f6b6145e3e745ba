/*
 * Carries out the shared control operations on Qt widgets: Adopt() places a new widget in the
 * window's client area, and the Control methods then act on it through native_. Places come in
 * twips and turn into pixels only on the way to Qt, while place_ keeps the twips.
 */
#include <QWidget>

#include "qt/fonts.h"
#include "qt/native.h"
#include "twips.h"
#include "window.h"

namespace toolkit {

namespace qt {

std::unique_ptr<NativeControl> Adopt(Window& window, const Place& place, QWidget* widget) {
    // The client widget owns the new one from here on, and the geometry below is relative to it.
    widget->setParent(window.native().client);
    widget->setObjectName(QString::fromLatin1(place.name));
    widget->setGeometry(TwipsToPixels(place.left), TwipsToPixels(place.top),
                        TwipsToPixels(place.width), TwipsToPixels(place.height));
    return std::make_unique<NativeControl>(NativeControl{widget});
}

QWidget* WidgetOf(const Control& control) {
    return control.native().widget;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace qt

void NativeControlDeleter::operator()(NativeControl* native) const {
    delete native;
}

void Control::SetVisible(bool visible) {
    native_->widget->setVisible(visible);
}

bool Control::IsVisible() const {
    // Judged relative to the window, so a control that is not hidden counts as visible even before
    // its window is shown.
    return native_->widget->isVisibleTo(native_->widget->window());
}

void Control::SetEnabled(bool enabled) {
    native_->widget->setEnabled(enabled);
}

bool Control::IsEnabled() const {
    return native_->widget->isEnabled();
}

void Control::SetFont(const Font& font) {
    native_->widget->setFont(qt::JapaneseFont(font));
}

void Control::MoveTo(int leftTwips, int topTwips) {
    place_.left = leftTwips;
    place_.top = topTwips;
    native_->widget->move(TwipsToPixels(leftTwips), TwipsToPixels(topTwips));
}

void Control::Resize(int widthTwips, int heightTwips) {
    place_.width = widthTwips;
    place_.height = heightTwips;
    native_->widget->resize(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
}

void Control::Focus() {
    native_->widget->setFocus(Qt::OtherFocusReason);
}

bool Control::HasFocus() const {
    // Qt remembers a focus widget per window, so this holds even while the window is inactive.
    return native_->widget->window()->focusWidget() == native_->widget;
}

void Window::ApplyNativeTabOrder(const std::vector<Control*>& order) {
    QWidget* previous = nullptr;
    for (Control* control : order) {
        QWidget* widget = qt::WidgetOf(*control);
        if (previous != nullptr) {
            // Links neighbours front to back: for A, B, C first A to B, then B to C.
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

}  // namespace toolkit
