#pragma once

#include <QLabel>

namespace toolkit {

class Label final : public QLabel {
    Q_OBJECT

public:
    Label(QWidget* parent, const QString& caption);
};

}  // namespace toolkit
