#pragma once

#include <cstddef>
#include <string_view>

namespace kernel {

// The longest start of UTF-8 `text` of at most `limit` bytes that ends with a whole character:
// a character cut by the limit, or one that the text's end already cut, is left out whole.
// Bytes that are not UTF-8 are kept as they stand.
[[nodiscard]] std::string_view CutToWholeCharacters(std::string_view text, std::size_t limit);

}  // namespace kernel
