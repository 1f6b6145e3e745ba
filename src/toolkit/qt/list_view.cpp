/*
 * Shows rows of text cells under fixed headings in a QTreeWidget used as a flat table. The
 * constructor settles the columns, and SetRows then replaces all rows at once, taking each cell's
 * alignment from its heading. Rows are addressed by their index at the top level, with -1 for
 * none.
 */
#include "list_view.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "qt/fonts.h"
#include "qt/native.h"
#include "twips.h"

namespace toolkit {

namespace {

QTreeWidget& Tree(const Control& control) {
    return static_cast<QTreeWidget&>(*qt::WidgetOf(control));
}

}  // namespace

ListView::ListView(Window& window, const Place& place, std::vector<Column> columns,
                   const Font& font)
    : Control(window, place, qt::Adopt(window, place, new QTreeWidget)) {
    QTreeWidget& tree = Tree(*this);
    tree.setRootIsDecorated(false);
    tree.setItemsExpandable(false);
    // Lets the view work out every row's height from one row, which keeps long lists quick to lay
    // out and scroll.
    tree.setUniformRowHeights(true);
    tree.setAllColumnsShowFocus(true);
    tree.setSortingEnabled(false);
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree.setColumnCount(static_cast<int>(columns.size()));
    tree.header()->setSectionsMovable(false);
    tree.header()->setStretchLastSection(true);
    QTreeWidgetItem* headings = tree.headerItem();
    for (int at = 0; at < static_cast<int>(columns.size()); ++at) {
        const Column& column = columns[static_cast<std::size_t>(at)];
        headings->setText(at, qt::FromUtf8(column.heading));
        headings->setTextAlignment(at, column.alignRight ? Qt::AlignRight | Qt::AlignVCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter);
        // The last column also stretches to fill the view, so its width here is only a starting
        // point.
        tree.setColumnWidth(at, TwipsToPixels(column.widthTwips));
    }
    SetFont(font);
}

void ListView::SetRows(const std::vector<Row>& rows) {
    QTreeWidget& tree = Tree(*this);
    const QTreeWidgetItem* headings = tree.headerItem();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        auto* item = new QTreeWidgetItem;
        for (int at = 0; at < static_cast<int>(row.size()); ++at) {
            item->setText(at, qt::FromUtf8(row[static_cast<std::size_t>(at)]));
            // Items do not inherit alignment from the header, so it is copied into each cell. The
            // constructor must have set the headings first.
            item->setTextAlignment(at, Qt::Alignment(headings->textAlignment(at)));
        }
        items.push_back(item);
    }
    // Deletes the old rows but keeps the header. The new ones are added in a single call, after
    // which the tree owns them.
    tree.clear();
    tree.addTopLevelItems(items);
}

int ListView::Count() const {
    return Tree(*this).topLevelItemCount();
}

std::string ListView::CellText(int row, int column) const {
    const QTreeWidgetItem* item = Tree(*this).topLevelItem(row);
    return item != nullptr ? item->text(column).toStdString() : std::string();
}

int ListView::SelectedIndex() const {
    const QList<QTreeWidgetItem*> selected = Tree(*this).selectedItems();
    return selected.isEmpty() ? -1 : Tree(*this).indexOfTopLevelItem(selected.front());
}

void ListView::Select(int row) {
    QTreeWidget& tree = Tree(*this);
    // A row out of range gives null and leaves the selection and scroll position alone.
    if (QTreeWidgetItem* item = tree.topLevelItem(row)) {
        tree.setCurrentItem(item);
        tree.scrollToItem(item);
    }
}

int ListView::TopRow() const {
    // The point is the viewport's top left corner, so a row cut by the top edge still counts as
    // the top one. An empty list gives -1.
    const QModelIndex top = Tree(*this).indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : -1;
}

void ListView::ScrollToTop(int row) {
    QTreeWidget& tree = Tree(*this);
    if (QTreeWidgetItem* item = tree.topLevelItem(row)) {
        tree.scrollToItem(item, QAbstractItemView::PositionAtTop);
    }
}

void ListView::OnActivate(std::function<void(int row)> handler) {
    QTreeWidget& tree = Tree(*this);
    // Queued, so that what the row starts runs once the view has done with the key or click.
    QObject::connect(
        &tree, &QTreeWidget::activated, &tree,
        [handler = std::move(handler)](const QModelIndex& index) {
            if (index.isValid()) {
                handler(index.row());
            }
        },
        Qt::QueuedConnection);
}

}  // namespace toolkit
