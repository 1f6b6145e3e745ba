#include "qt/clipboard_manager.h"

namespace toolkit::qt {

// Windows keeps what was put on its clipboard itself; it has no manager to hand it to.
void HandOverToClipboardManager(const std::function<QByteArray()>&) {}

}  // namespace toolkit::qt
