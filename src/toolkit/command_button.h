#pragma once

#include <QPushButton>

namespace toolkit {

class CommandButton final : public QPushButton {
    Q_OBJECT

public:
    CommandButton(QWidget* parent, const QString& caption);
};

}  // namespace toolkit
