/*
 * Turns clicks on two arrow buttons and presses of the Up and Down keys into steps of +1 or -1.
 * Both paths go through one callback, which the constructor points at Step(), so reading, limiting
 * and writing the number happen there and not in the widget.
 */
#include "up_down.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "qt/native.h"

namespace toolkit {

namespace qt {

namespace {

// Two stacked arrows that take the focus as one control and step with Up and Down too.
class Arrows final : public QWidget {
public:
    // Called without a check for empty, so it must be set before the first click or key; the
    // UpDown constructor does that.
    std::function<void(int)> step;

    Arrows() {
        setFocusPolicy(Qt::StrongFocus);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (auto [type, direction, name] :
             {std::tuple{Qt::UpArrow, 1, "up"}, std::tuple{Qt::DownArrow, -1, "down"}}) {
            auto* arrow = new QToolButton(this);
            arrow->setObjectName(QString::fromLatin1(name));
            arrow->setArrowType(type);
            // Focus stays off the buttons, so that keys go to the widget around them and its
            // keyPressEvent().
            arrow->setFocusPolicy(Qt::NoFocus);
            arrow->setAutoRepeat(true);
            arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            column->addWidget(arrow);
            connect(arrow, &QToolButton::clicked, this,
                    [this, direction = direction] { step(direction); });
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            step(event->key() == Qt::Key_Up ? 1 : -1);
            // Without the base call the event stays accepted, so it does not travel on to the
            // parent.
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

}  // namespace qt

UpDown::UpDown(Window& window, const Place& place, TextBox& buddy, Range range)
    : Control(window, place, qt::Adopt(window, place, new qt::Arrows)),
      buddy_(buddy),
      range_(range) {
    static_cast<qt::Arrows&>(*qt::WidgetOf(*this)).step = [this](int direction) {
        Step(direction);
    };
}

}  // namespace toolkit
