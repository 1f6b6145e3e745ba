#pragma once

#include <QByteArray>

#include <functional>

namespace toolkit::qt {

// Gives the clipboard's text, which this program holds, to the session's clipboard manager,
// where one runs, so that a paste still finds it once the program has ended. Returns once the
// manager has taken it, or has not within a few seconds, or at once where no manager runs;
// `text` is asked for only when there is a manager to take it.
void HandOverToClipboardManager(const std::function<QByteArray()>& text);

}  // namespace toolkit::qt
