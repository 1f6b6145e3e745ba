// Qt puts CR LF on the Windows clipboard for each LF it is given that has no CR before it: the
// text goes as it is, so that a CR LF stays one.

#include <utility>

#include "qt/clipboard_text.h"

namespace toolkit::qt {

void ClipboardText::Append(std::string_view stretch) {
    bytes_.append(stretch.data(), static_cast<qsizetype>(stretch.size()));
}

QByteArray ClipboardText::Take() {
    return std::move(bytes_);
}

}  // namespace toolkit::qt
