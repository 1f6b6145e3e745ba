#pragma once

#include <string>
#include <string_view>

namespace selection {

// `name` with every character that would be unseen or would reorder its neighbours (controls,
// format and bidi characters, blank fillers) written out as \u and its upper-case hex code, at
// least 4 digits, so that one process cannot pass for another in the list. Everything else,
// bytes that are not UTF-8 included, stays as it is.
[[nodiscard]] std::string VisibleName(std::string_view name);

}  // namespace selection
