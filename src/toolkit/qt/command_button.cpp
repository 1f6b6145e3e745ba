#include "command_button.h"

#include <QPushButton>

#include "qt/native.h"

namespace toolkit {

namespace {

QPushButton& Button(const Control& control) {
    return static_cast<QPushButton&>(*qt::WidgetOf(control));
}

}  // namespace

CommandButton::CommandButton(Window& window, const Place& place, std::string_view caption)
    : Control(window, place, qt::Adopt(window, place, new QPushButton(qt::FromUtf8(caption)))) {
    // autoDefault makes Enter press the focused button; outside a dialog no button becomes the
    // window's default through it.
    Button(*this).setAutoDefault(true);
    Button(*this).setDefault(false);
}

void CommandButton::SetCaption(std::string_view caption) {
    Button(*this).setText(qt::FromUtf8(caption));
}

std::string CommandButton::Caption() const {
    return Button(*this).text().toStdString();
}

void CommandButton::OnClick(std::function<void()> handler) {
    QObject::connect(&Button(*this), &QPushButton::clicked, &Button(*this),
                     [handler = std::move(handler)] { handler(); });
}

}  // namespace toolkit
