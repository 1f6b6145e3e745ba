// On X, programs end lines with LF: each CR LF goes as one LF, a lone CR or LF as it is.

#include <cstddef>
#include <cstring>
#include <utility>

#include "qt/clipboard_text.h"

namespace toolkit::qt {

void ClipboardText::Append(std::string_view stretch) {
    if (stretch.empty()) {
        return;
    }
    if (heldCr_ && stretch.front() != '\n') {
        bytes_.append('\r');
    }
    heldCr_ = stretch.back() == '\r';
    if (heldCr_) {
        stretch.remove_suffix(1);
    }
    const qsizetype at = bytes_.size();
    bytes_.resize(at + static_cast<qsizetype>(stretch.size()));
    char* out = bytes_.data() + at;
    const char* from = stretch.data();
    const char* const end = from + stretch.size();
    while (from != end) {
        const auto left = static_cast<std::size_t>(end - from);
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', left));
        const char* const upTo = cr == nullptr ? end : cr + 1;
        std::memcpy(out, from, static_cast<std::size_t>(upTo - from));
        out += upTo - from;
        // A CR before an LF is taken back; the LF comes with the next run.
        if (cr != nullptr && upTo != end && *upTo == '\n') {
            --out;
        }
        from = upTo;
    }
    bytes_.truncate(out - bytes_.data());
}

QByteArray ClipboardText::Take() {
    if (heldCr_) {
        bytes_.append('\r');
        heldCr_ = false;
    }
    return std::move(bytes_);
}

}  // namespace toolkit::qt
