#pragma once

namespace view {

// The characters the entry boxes admit. Each returns the code to insert, 0 to swallow.

// Hex digits, small ones made capital, and Backspace.
[[nodiscard]] constexpr int FilterHexKey(int code) {
    if (code == 8 || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'F')) {
        return code;
    }
    if (code >= 'a' && code <= 'f') {
        return code - 32;
    }
    return 0;
}

// Decimal digits only: not even Backspace.
[[nodiscard]] constexpr int FilterDecimalKey(int code) {
    return code >= '0' && code <= '9' ? code : 0;
}

}  // namespace view
