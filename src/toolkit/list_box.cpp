/*
 * Keeps a QListWidget unsorted and limited to one selected row, and answers lookups by row number.
 */
#include "list_box.h"

namespace toolkit {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ListBox::SelectedIndex() const {
    // The current row may be one that is not selected, so the selection itself is asked.
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

QString ListBox::RowText(int index) const {
    const QListWidgetItem* row = item(index);
    return row != nullptr ? row->text() : QString();
}

}  // namespace toolkit
