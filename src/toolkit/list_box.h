#pragma once

#include <QListWidget>

namespace toolkit {

// A list box that keeps its rows in the order they were appended.
class ListBox final : public QListWidget {
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent);
    void Append(const QString& row) { addItem(row); }
    // The selected row, counted from 0; -1 when no row is selected.
    [[nodiscard]] int SelectedIndex() const;
    // The text of row `index`; empty for a row that is not there.
    [[nodiscard]] QString RowText(int index) const;
};

}  // namespace toolkit
