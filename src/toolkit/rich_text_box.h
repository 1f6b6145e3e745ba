#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "control.h"
#include "key_hook.h"

namespace toolkit {

// A multi-line box of plain text that scrolls and does not wrap, its lines joined by CR LF; the
// user can select and copy. While it is hidden it can be written a piece at a time at its end,
// and showing it again costs no re-set of its whole text.
class RichTextBox final : public Control {
public:
    RichTextBox(Window& window, const Place& place, const Font& font);
    ~RichTextBox() override;
    void SetText(std::string_view text);
    [[nodiscard]] std::string Text() const;
    void SetKeyHook(KeyHook hook);
    // What this process can still allocate, asked before a paste into the box: one that would
    // not fit is left undone. Unset, every paste is tried.
    void SetMemoryRoom(std::function<std::uint64_t()> room);

    // Takes, where the back end can, the memory for a text of `characters` characters in
    // `lines` lines to come; std::bad_alloc where there is none, and the box is as it was.
    void Reserve(std::size_t characters, std::size_t lines);
    // Empties the box; then Append() adds text at its end. Meant for a hidden box, which keeps
    // the text it showed until it is shown again; std::bad_alloc where memory runs short.
    void Clear();
    void Append(std::string_view text);
    // Back to the text the hidden box showed before it was emptied.
    void Revert();
    // Removes a CR LF at the very start of the text, if there is one.
    void DropOpeningBreak();
    // Empties the box and lays it over a dump of `hexText` (two characters a byte) from
    // `startAddress`, none of it written yet. `hexText` must stay as it is until the box is
    // emptied, set, laid over another dump or goes.
    void BeginDump(std::string_view hexText, std::uint64_t startAddress, int addressDigits);
    // The dump's text grows at the end to `bytes` bytes: per 16 a line head (CR LF, the
    // address, two spaces), per byte its two characters and a space. Meant for a hidden box.
    void SetDumpWritten(std::size_t bytes);
    [[nodiscard]] int LineCount() const;

    // Lets the text begin `twips` to the right of the box's left edge, border included.
    void SetTextStart(double twips);
    // The width of one character of its font, in twips.
    [[nodiscard]] double CharWidthTwips() const;
    // Bytes of memory a listing costs at its peak, per byte dumped: the box holding it, and the
    // whole of it selected, copied and served to a paste elsewhere.
    [[nodiscard]] static std::uint64_t PeakMemoryPerDumpedByte();
};

}  // namespace toolkit
