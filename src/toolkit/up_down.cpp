#include "up_down.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace toolkit {

UpDown::UpDown(QWidget* parent, QLineEdit* buddy, Range range)
    : QWidget(parent),
      buddy_(buddy),
      range_(range),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    auto* arrows = new QVBoxLayout(this);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (auto [arrow, type, direction] :
         {std::tuple{up_, Qt::UpArrow, 1}, std::tuple{down_, Qt::DownArrow, -1}}) {
        arrow->setArrowType(type);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrows->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this,
                [this, direction = direction] { Step(direction); });
    }
}

void UpDown::Step(int direction) {
    // Steps from the number the box shows, so that a typed count is stepped on from.
    bool isNumber = false;
    const int shown = buddy_->text().toInt(&isNumber);
    const std::int64_t from = isNumber ? shown : range_.value;
    const std::int64_t to = std::clamp<std::int64_t>(from + std::int64_t{direction} * range_.step,
                                                     range_.lowest, range_.highest);
    range_.value = static_cast<int>(to);
    buddy_->setText(QString::number(range_.value));
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Step(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace toolkit
