#include "text_box.h"

#include <QFontMetricsF>
#include <QLineEdit>

#include <algorithm>

#include "qt/fonts.h"
#include "qt/key_hook_filter.h"
#include "qt/native.h"
#include "twips.h"

namespace toolkit {

namespace {

constexpr const char* kLimit = "nozokiLimit";

QLineEdit& Edit(const Control& control) {
    return static_cast<QLineEdit&>(*qt::WidgetOf(control));
}

// Qt cuts a text down to the box's maximum: a longer one holds the box to its own length until
// it is shortened, so that typing still stops there and nothing already in the box is lost.
void ApplyLimit(QLineEdit& edit) {
    const int limit = std::max(edit.property(kLimit).toInt(), static_cast<int>(edit.text().size()));
    if (edit.maxLength() != limit) {
        // Qt sets its text again for a new maximum, which would send the caret to the end.
        const int caret = edit.cursorPosition();
        edit.setMaxLength(limit);
        edit.setCursorPosition(caret);
    }
}

}  // namespace

TextBox::TextBox(Window& window, const Place& place, int maxLength, const Font& font)
    : Control(window, place, qt::Adopt(window, place, new QLineEdit)) {
    QLineEdit& edit = Edit(*this);
    edit.setProperty(kLimit, maxLength);
    edit.setMaxLength(maxLength);
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, [&edit] { ApplyLimit(edit); });
    SetFont(font);
}

void TextBox::SetMaxLength(int maxLength) {
    QLineEdit& edit = Edit(*this);
    edit.setProperty(kLimit, maxLength);
    ApplyLimit(edit);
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
