#include "text_box.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include "qt/fonts.h"
#include "qt/key_hook_filter.h"
#include "qt/native.h"
#include "twips.h"

namespace toolkit {

namespace {

QLineEdit& Edit(const Control& control) {
    return static_cast<QLineEdit&>(*qt::WidgetOf(control));
}

}  // namespace

TextBox::TextBox(Window& window, const Place& place, int maxLength, const Font& font)
    : Control(window, place, qt::Adopt(window, place, new QLineEdit)) {
    Edit(*this).setMaxLength(maxLength);
    SetFont(font);
}

void TextBox::SetMaxLength(int maxLength) {
    Edit(*this).setMaxLength(maxLength);
}

void TextBox::SetText(std::string_view text) {
    Edit(*this).setText(qt::FromUtf8(text));
}

std::string TextBox::Text() const {
    return Edit(*this).text().toStdString();
}

void TextBox::SetKeyHook(KeyHook hook) {
    qt::KeyHookFilter::Install(&Edit(*this), std::move(hook));
}

double TextBox::CharWidthTwips() const {
    return QFontMetricsF(Edit(*this).font()).horizontalAdvance(QLatin1Char('0')) * kTwipsPerPixel;
}

}  // namespace toolkit
