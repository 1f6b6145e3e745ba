#pragma once

#include <string>
#include <string_view>

#include "control.h"

namespace toolkit {

// A list box of one selectable row at a time that keeps its rows in the order they were
// appended.
class ListBox final : public Control {
public:
    ListBox(Window& window, const Place& place, const Font& font);
    void Clear();
    void Append(std::string_view row);
    [[nodiscard]] int Count() const;
    // The selected row, counted from 0; -1 when no row is selected.
    [[nodiscard]] int SelectedIndex() const;
    // The text of row `index`; empty for a row that is not there.
    [[nodiscard]] std::string RowText(int index) const;
};

}  // namespace toolkit
