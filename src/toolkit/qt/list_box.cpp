/*
 * Keeps a single-selection list of text rows in a QListWidget, which holds the rows itself, so
 * that counts, indices and texts are read back from it.
 */
#include "list_box.h"

#include <QListWidget>

#include "qt/fonts.h"
#include "qt/native.h"

namespace toolkit {

namespace {

QListWidget& List(const Control& control) {
    return static_cast<QListWidget&>(*qt::WidgetOf(control));
}

}  // namespace

ListBox::ListBox(Window& window, const Place& place, const Font& font)
    : Control(window, place, qt::Adopt(window, place, new QListWidget)) {
    // Rows stay in the order of the Append calls, so an index keeps its meaning for the caller.
    List(*this).setSortingEnabled(false);
    List(*this).setSelectionMode(QAbstractItemView::SingleSelection);
    SetFont(font);
}

void ListBox::Clear() {
    List(*this).clear();
}

void ListBox::Append(std::string_view row) {
    List(*this).addItem(qt::FromUtf8(row));
}

int ListBox::Count() const {
    return List(*this).count();
}

int ListBox::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = List(*this).selectedItems();
    return selected.isEmpty() ? -1 : List(*this).row(selected.front());
}

std::string ListBox::RowText(int index) const {
    // An index outside the list, -1 included, gives a null item and so an empty string.
    const QListWidgetItem* row = List(*this).item(index);
    return row != nullptr ? row->text().toStdString() : std::string();
}

}  // namespace toolkit
