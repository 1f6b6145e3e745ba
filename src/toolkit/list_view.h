#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control.h"

namespace toolkit {

// Rows of texts under column headings, one row selected at a time. Enter on the selected row,
// or a double-click on a row, activates it; its handler runs once the input has been handled.
class ListView final : public Control {
public:
    struct Column {
        const char* heading;  // UTF-8
        int widthTwips;
        bool alignRight;
    };
    using Row = std::vector<std::string>;

    ListView(Window& window, const Place& place, std::vector<Column> columns, const Font& font);
    // Replaces every row; a row holds one text per column. No row is selected afterwards.
    void SetRows(const std::vector<Row>& rows);
    [[nodiscard]] int Count() const;
    // The text shown in a cell; empty for one that is not there.
    [[nodiscard]] std::string CellText(int row, int column) const;
    // The selected row, counted from 0; -1 when none is.
    [[nodiscard]] int SelectedIndex() const;
    // Selects the row and scrolls it into sight; the keys then go on from it.
    void Select(int row);
    // The first row in sight, -1 when there is none; and the rows scrolled to start at `row`,
    // as far as there are rows below it to fill the view.
    [[nodiscard]] int TopRow() const;
    void ScrollToTop(int row);
    void OnActivate(std::function<void(int row)> handler);
};

}  // namespace toolkit
