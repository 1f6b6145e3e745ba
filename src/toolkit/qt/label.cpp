/*
 * Shows a caption in a QLabel kept out of the focus order, converting it from UTF-8 to QString
 * when it is set and back when it is read.
 */
#include "label.h"

#include <QLabel>

#include "qt/fonts.h"
#include "qt/native.h"

namespace toolkit {

Label::Label(Window& window, const Place& place, std::string_view caption, const Font& font)
    : Control(window, place, qt::Adopt(window, place, new QLabel(qt::FromUtf8(caption)))) {
    native().widget->setFocusPolicy(Qt::NoFocus);
    SetFont(font);
}

void Label::SetCaption(std::string_view caption) {
    static_cast<QLabel&>(*native().widget).setText(qt::FromUtf8(caption));
}

std::string Label::Caption() const {
    return static_cast<QLabel&>(*native().widget).text().toStdString();
}

}  // namespace toolkit
