#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {

// The text of a listing view held once, as UTF-16, with where each of its lines starts, and its
// caret and selection. A line ends at LF; a CR just before the LF belongs to the break. It
// grows by a quarter at a time, so that a long listing written a piece at a time keeps little
// room to spare; while it moves it needs its old block and the new one at once, 2.25 times its
// size, so a text whose length is known is better reserved. A change that cannot have its
// memory throws std::bad_alloc and leaves the text as it was.
class ListingText {
public:
    using Position = std::size_t;

    enum class Motion {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        PageUp,
        PageDown,
        LineStart,
        LineEnd,
        TextStart,
        TextEnd,
    };

    ListingText();

    // Room for `units` units in `lines` lines, taken at once.
    void Reserve(std::size_t units, std::size_t lines);
    void SetText(std::string_view utf8);
    void Clear();
    void Append(std::string_view utf8);
    // Removes a CR LF at the very start, if there is one.
    void DropOpeningBreak();

    [[nodiscard]] std::string Text() const;
    [[nodiscard]] std::u16string_view Units() const { return {units_.data(), units_.size()}; }
    [[nodiscard]] std::size_t Size() const { return units_.size(); }
    [[nodiscard]] std::size_t LineCount() const { return starts_.size(); }
    [[nodiscard]] Position LineStart(std::size_t line) const { return starts_[line]; }
    // The line's characters, without its break.
    [[nodiscard]] std::u16string_view Line(std::size_t line) const;
    [[nodiscard]] std::size_t LineOf(Position position) const;
    // The widest line seen, in columns: a full-width character takes two.
    [[nodiscard]] std::size_t WidestColumns() const { return widest_; }
    // Counts up at every change of the text.
    [[nodiscard]] unsigned long long Revision() const { return revision_; }
    // Units of room held beyond the text and its line index, in bytes.
    [[nodiscard]] std::size_t BytesHeld() const;

    [[nodiscard]] Position Caret() const { return caret_; }
    [[nodiscard]] Position Anchor() const { return anchor_; }
    [[nodiscard]] Position SelectionStart() const { return std::min(caret_, anchor_); }
    [[nodiscard]] Position SelectionEnd() const { return std::max(caret_, anchor_); }
    [[nodiscard]] bool HasSelection() const { return caret_ != anchor_; }
    [[nodiscard]] std::u16string_view Selected() const;

    // Both ends are kept off the inside of a CR LF and of a surrogate pair.
    void Select(Position anchor, Position caret);
    void SelectAll();
    // Moves the caret; with `extend` the anchor stays, else the selection collapses onto it.
    void MoveCaret(Position to, bool extend);
    // Where a motion takes the caret; `pageLines` lines to a page. Up and down keep the column
    // the caret last reached by other moves.
    [[nodiscard]] Position Moved(Motion motion, std::size_t pageLines) const;
    void Move(Motion motion, std::size_t pageLines, bool extend);
    // The word around `position`: a run of letters and digits, or of other non-blank
    // characters, or of blanks.
    [[nodiscard]] std::pair<Position, Position> WordAt(Position position) const;

    // Typing, pasting and deleting: the selection is replaced, the caret after what came in.
    void ReplaceSelection(std::u16string_view text);
    void DeleteBackward();
    void DeleteForward();

private:
    [[nodiscard]] Position Valid(Position position, bool forward) const;
    [[nodiscard]] Position Next(Position position) const;
    [[nodiscard]] Position Previous(Position position) const;
    [[nodiscard]] std::size_t ColumnOf(Position position) const;
    [[nodiscard]] Position AtColumn(std::size_t line, std::size_t column) const;
    void Push(char16_t unit);
    void Room(std::size_t more);
    void Reindex(std::size_t fromLine);
    void NoteWidth(std::size_t line);

    std::vector<char16_t> units_;
    // The first bytes of a character whose rest is still to come.
    std::string pending_;
    std::vector<std::size_t> starts_;
    std::size_t widest_ = 0;
    // Columns of the last line so far, kept as it grows at the end.
    std::size_t lastColumns_ = 0;
    Position caret_ = 0;
    Position anchor_ = 0;
    std::size_t goalColumn_ = 0;
    unsigned long long revision_ = 0;
};

}  // namespace toolkit
