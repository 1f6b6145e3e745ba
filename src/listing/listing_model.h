#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing_copy.h"
#include "piece_table.h"

namespace listing {

// What the listing box holds and how it is edited, the same under every back end: its text,
// lines, caret, selection, edits and copies. A dump's text is laid over the block's hex text
// and made on demand; what the user types or pastes, or the program sets, goes into pieces of
// its own. Positions count UTF-16 units, as the platforms' text boxes do; a line ends at LF,
// and a CR just before the LF belongs to the break.
class ListingModel {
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

    ListingModel() = default;
    ~ListingModel();
    ListingModel(const ListingModel&) = delete;
    ListingModel& operator=(const ListingModel&) = delete;
    ListingModel(ListingModel&&) = default;
    // An assignment would free the block that copies still waiting to be made read from.
    ListingModel& operator=(ListingModel&&) = delete;

    // The program's own changes; each forgets what an undo would have undone.
    void SetText(std::string_view utf8);
    void Clear();
    void Append(std::string_view utf8);
    // Removes a CR LF at the very start, if there is one.
    void DropOpeningBreak();
    // Empties the text and lays it over a dump of `hex` (two characters a byte), none of it
    // written yet. `hex` must stay as it is until the next SetText(), Clear() or BeginDump().
    void BeginDump(std::string_view hex, std::uint64_t startAddress, int addressDigits);
    // The dump's text grows at the end to `bytes` bytes.
    void SetDumpWritten(std::size_t bytes);
    // Keeps the text, caret and selection as they are, unless some are kept already, while
    // another text is written in their place; Revert() brings them back. What is kept of a dump
    // reads its hex text, which must stay until it is brought back or forgotten.
    void KeepShown();
    void Revert();
    void ForgetShown() { shown_.reset(); }

    [[nodiscard]] std::string Text() const;
    [[nodiscard]] std::string Utf8(Position from, Position to) const;
    [[nodiscard]] std::u16string Units(Position from, Position to) const;
    // The units [from, to) written at `out`, which has room for them.
    void CopyUnits(Position from, Position to, char16_t* out) const { text_.CopyTo(from, to, out); }
    [[nodiscard]] std::size_t Size() const { return text_.Size(); }
    [[nodiscard]] char16_t At(Position position) const { return text_.At(position); }
    [[nodiscard]] std::size_t LineCount() const { return text_.Breaks() + 1; }
    [[nodiscard]] Position LineStart(std::size_t line) const;
    // The line's length and characters, without its break.
    [[nodiscard]] std::size_t LineLength(std::size_t line) const;
    [[nodiscard]] std::u16string Line(std::size_t line) const;
    [[nodiscard]] std::size_t LineOf(Position position) const;
    // The widest line seen, in columns: a full-width character takes two.
    [[nodiscard]] std::size_t WidestColumns() const { return widest_; }
    // Counts up at every change of the text.
    [[nodiscard]] unsigned long long Revision() const { return revision_; }
    // Bytes held for the text beyond the hex text it is laid over.
    [[nodiscard]] std::size_t BytesHeld() const { return text_.BytesHeld(); }

    [[nodiscard]] Position Caret() const { return caret_; }
    [[nodiscard]] Position Anchor() const { return anchor_; }
    [[nodiscard]] Position SelectionStart() const { return std::min(caret_, anchor_); }
    [[nodiscard]] Position SelectionEnd() const { return std::max(caret_, anchor_); }
    [[nodiscard]] bool HasSelection() const { return caret_ != anchor_; }
    [[nodiscard]] std::u16string Selected() const;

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

    // The user's edits: the selection is replaced, the caret after what came in.
    void ReplaceSelection(std::u16string_view text);
    void DeleteBackward();
    void DeleteForward();
    // Deletes the selection, or without one, from the caret to where `motion` takes it.
    void DeleteTo(Motion motion);
    // A character that passed the key filter: Backspace deletes, Enter breaks the line, other
    // control characters do nothing.
    void Type(char32_t character);
    // Where the text changed: `removed` units at `at` gave way to `inserted` others.
    struct Change {
        Position at = 0;
        std::size_t removed = 0;
        std::size_t inserted = 0;
    };
    // Undoes the last edit, selecting what it brings back; undoing again does it again, as the
    // system's edit box does. A run of typing, pasting or deleting at one place is one edit.
    [[nodiscard]] bool CanUndo() const { return undo_.has_value(); }
    Change Undo();
    void ForgetUndo() { undo_.reset(); }

    // A copy of the selection, its text made when it is first asked for. The copy holds the
    // text as it is now, whatever happens to the model afterwards.
    [[nodiscard]] std::shared_ptr<ListingCopy> CopySelection();
    // Whether a copy not yet made still reads this model's text.
    [[nodiscard]] bool CopyPending() const;

private:
    struct Undoable {
        PieceTable text;
        // The run of edits since `text`: `change.removed` units at `change.at` gave way to
        // `change.inserted` others.
        Change change;
        // The widest line seen when `text` was the text.
        std::size_t widest;
    };

    [[nodiscard]] Position Valid(Position position, bool forward) const;
    [[nodiscard]] Position Next(Position position) const;
    [[nodiscard]] Position Previous(Position position) const;
    [[nodiscard]] std::size_t ColumnOf(Position position) const;
    [[nodiscard]] Position AtColumn(std::size_t line, std::size_t column) const;
    void Replace(Position from, Position to, std::u16string_view text);
    void NoteUndoable(Position from, Position to, std::size_t inserted);
    void NoteWidth(std::size_t line);
    // The text is about to be laid over other sources: copies of a dump are made now.
    void Resetting();
    void ProgramChanged();

    PieceTable text_;
    // The first bytes of a character whose rest is still to come.
    std::string pending_;
    std::size_t widest_ = 0;
    int dumpDigits_ = 0;
    Position caret_ = 0;
    Position anchor_ = 0;
    std::size_t goalColumn_ = 0;
    unsigned long long revision_ = 0;
    std::optional<Undoable> undo_;
    struct Shown {
        PieceTable text;
        Position anchor;
        Position caret;
        std::size_t widest;
        int dumpDigits;
    };
    std::optional<Shown> shown_;
    // Copies handed out; the last one, while the text is as it was, is handed out again.
    std::vector<std::weak_ptr<ListingCopy>> copies_;
    struct LastCopy {
        std::weak_ptr<ListingCopy> copy;
        unsigned long long revision;
        Position from;
        Position to;
    };
    std::optional<LastCopy> lastCopy_;
};

}  // namespace listing
