#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace toolkit {

// Up and down arrows that step the number in a text box and write it back as decimal text.
class UpDown final : public QWidget {
    Q_OBJECT

public:
    struct Range {
        int lowest;
        int highest;
        int step;
        int value;
    };
    UpDown(QWidget* parent, QLineEdit* buddy, Range range);

    // One click on the up (+1) or down (-1) arrow.
    void Step(int direction);
    [[nodiscard]] QToolButton* upArrow() const { return up_; }
    [[nodiscard]] QToolButton* downArrow() const { return down_; }
    [[nodiscard]] int value() const { return range_.value; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* buddy_;
    Range range_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace toolkit
