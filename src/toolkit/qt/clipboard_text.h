#pragma once

#include <QByteArray>

#include <string_view>

namespace toolkit::qt {

// Text made for the clipboard a stretch at a time, with the line ends that the programs of
// this platform expect of a Qt program's clipboard, as it is made: no second pass over it.
class ClipboardText {
public:
    void Reserve(qsizetype bytes) { bytes_.reserve(bytes); }
    void Append(std::string_view stretch);
    // The whole text, once every stretch has been appended.
    [[nodiscard]] QByteArray Take();

private:
    QByteArray bytes_;
    // A CR that ended the last stretch, whose fate the next one decides.
    bool heldCr_ = false;
};

}  // namespace toolkit::qt
