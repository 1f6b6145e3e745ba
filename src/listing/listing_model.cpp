/*
 * Keeps the listing's text together with caret, selection, widest line and one step of undo. Text
 * set by the program drops the undo step, while edits by the user record it before the text
 * changes. Positions are UTF-16 offsets, and those put into the selection are first moved out of
 * line breaks and surrogate pairs. A revision number rises with each change of text, which lets a
 * repeated copy of the same range share one object. Copies that still read a dump are made whole
 * before that text is replaced.
 */
#include "listing_model.h"

#include <algorithm>
#include <utility>

#include "line_layout.h"
#include "utf8.h"

namespace listing {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';
constexpr char32_t kBackspace = 8;

[[nodiscard]] bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

[[nodiscard]] bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

enum class Kind { Blank, Word, Other };

// All units from 0x80 up but the ideographic space count as word, so both halves of a surrogate
// pair are of one kind and a word never ends between them.
[[nodiscard]] Kind KindOf(char16_t unit) {
    if (unit == u' ' || unit == u'\t' || unit == kCr || unit == kLf || unit == 0x3000) {
        return Kind::Blank;
    }
    const bool ascii = unit < 0x80;
    const bool alphanumeric = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
                              (unit >= u'a' && unit <= u'z') || unit == u'_';
    return !ascii || alphanumeric ? Kind::Word : Kind::Other;
}

// U+1F600 leaves 0xF600 after the subtraction, which gives the units D83D and DE00.
void PutUtf16(char32_t code, std::u16string& out) {
    if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

// `text` as UTF-16; what is not UTF-8 becomes U+FFFD.
[[nodiscard]] std::u16string Decode(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    utf8::ToUtf16(text, [&units](char16_t unit) { units += unit; });
    return units;
}

}  // namespace

// Copies are shared with their holders and may outlive the model, so those that read the dump are
// made whole here.
ListingModel::~ListingModel() {
    Resetting();
}

void ListingModel::Resetting() {
    // Expired entries go first because the loop below uses what lock() returns without checking
    // it.
    std::erase_if(copies_, [](const std::weak_ptr<ListingCopy>& copy) { return copy.expired(); });
    for (const std::weak_ptr<ListingCopy>& weak : copies_) {
        if (const auto copy = weak.lock(); copy->ReadsDump()) {
            copy->Keep();
        }
    }
}

// The undo step holds a text from before the program's change and no longer fits; the new revision
// stops CopySelection from reusing an older copy.
void ListingModel::ProgramChanged() {
    undo_.reset();
    ++revision_;
}

void ListingModel::SetText(std::string_view utf8) {
    Clear();
    Append(utf8);
    // Nothing is to come after a whole text: a character cut at its end is none.
    if (!pending_.empty()) {
        text_.Append(Decode(std::exchange(pending_, {})));
        NoteWidth(LineCount() - 1);
    }
}

void ListingModel::Clear() {
    // Must come before the new text is set, while copies can still read the old one. What
    // KeepShown saved is left alone, so Revert still works after a Clear.
    Resetting();
    text_.Reset();
    pending_.clear();
    widest_ = 0;
    caret_ = anchor_ = 0;
    goalColumn_ = 0;
    ProgramChanged();
}

void ListingModel::BeginDump(std::string_view hex, std::uint64_t startAddress, int addressDigits) {
    Clear();
    text_.Reset(DumpText(hex, startAddress, addressDigits));
    dumpDigits_ = text_.DumpAddressDigits();
}

void ListingModel::SetDumpWritten(std::size_t bytes) {
    text_.SetDumpWritten(bytes);
    // A dump's lines are ASCII, and every line but the last is full.
    constexpr std::size_t kBytesPerLine = 16;
    const std::size_t written = std::min(bytes, kBytesPerLine);
    // Computed rather than measured, as this runs while the dump grows: with 8 digits, 5 bytes
    // give 8 + 2 + 15 = 25 and 16 or more give 58.
    widest_ = std::max(widest_, static_cast<std::size_t>(dumpDigits_) + 2 + 3 * written);
    ProgramChanged();
}

// Only the first call saves; later ones change nothing until Revert has used the saved state up.
void ListingModel::KeepShown() {
    if (!shown_) {
        shown_ = Shown{.text = text_,
                       .anchor = anchor_,
                       .caret = caret_,
                       .widest = widest_,
                       .dumpDigits = dumpDigits_};
    }
}

void ListingModel::Revert() {
    if (!shown_) {
        return;
    }
    Resetting();
    text_ = std::move(shown_->text);
    anchor_ = shown_->anchor;
    caret_ = shown_->caret;
    widest_ = shown_->widest;
    dumpDigits_ = shown_->dumpDigits;
    // The column is looked up in text_, so text and caret must be back in place first.
    goalColumn_ = ColumnOf(caret_);
    pending_.clear();
    shown_.reset();
    ProgramChanged();
}

void ListingModel::Append(std::string_view utf8) {
    // A character split between pieces waits for the rest of it.
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_ + std::string(utf8);
        utf8 = joined;
    }
    const std::size_t tail = utf8::IncompleteTail(utf8);
    pending_ = std::string(utf8.substr(utf8.size() - tail));
    utf8.remove_suffix(tail);
    // The last line so far may grow, so measuring starts with it and not with the first new one.
    const std::size_t firstLine = LineCount() - 1;
    text_.Append(Decode(utf8));
    for (std::size_t line = firstLine; line < LineCount(); ++line) {
        NoteWidth(line);
    }
    ProgramChanged();
}

// A position of 5 becomes 3, and one before or inside the break becomes 0. The line removed is
// empty, so the columns on other lines, and with them goalColumn_, stay right.
void ListingModel::DropOpeningBreak() {
    if (Size() < 2 || At(0) != kCr || At(1) != kLf) {
        return;
    }
    text_.Replace(0, 2, {});
    caret_ = caret_ >= 2 ? caret_ - 2 : 0;
    anchor_ = anchor_ >= 2 ? anchor_ - 2 : 0;
    ProgramChanged();
}

std::string ListingModel::Text() const {
    return Utf8(0, Size());
}

std::string ListingModel::Utf8(Position from, Position to) const {
    std::string utf8;
    utf8.reserve(to > from ? to - from : 0);
    text_.AppendUtf8(from, to, utf8);
    return utf8;
}

std::u16string ListingModel::Units(Position from, Position to) const {
    std::u16string units;
    units.reserve(to > from ? to - from : 0);
    text_.AppendTo(from, to, units);
    return units;
}

// Line n starts just after the line feed numbered n - 1.
ListingModel::Position ListingModel::LineStart(std::size_t line) const {
    return line == 0 ? 0 : text_.BreakPosition(line - 1) + 1;
}

std::size_t ListingModel::LineLength(std::size_t line) const {
    const Position start = LineStart(line);
    const bool last = line + 1 >= LineCount();
    Position end = last ? Size() : text_.BreakPosition(line);
    // Only a CR before a line feed belongs to the break; at the end of the last line it counts as
    // a character. The test against `start` keeps an empty line from looking at the unit before
    // it.
    if (!last && end > start && At(end - 1) == kCr) {
        --end;
    }
    return end - start;
}

std::u16string ListingModel::Line(std::size_t line) const {
    const Position start = LineStart(line);
    return Units(start, start + LineLength(line));
}

std::size_t ListingModel::LineOf(Position position) const {
    return text_.BreaksBefore(std::min(position, Size()));
}

std::u16string ListingModel::Selected() const {
    return Units(SelectionStart(), SelectionEnd());
}

// In "a", CR, LF, "b", position 2 lies inside the break: forward gives 3, backward 1. The text's
// two ends are valid as they are, which also keeps both reads in range.
ListingModel::Position ListingModel::Valid(Position position, bool forward) const {
    position = std::min(position, Size());
    if (position == 0 || position == Size()) {
        return position;
    }
    const char16_t before = At(position - 1);
    const char16_t after = At(position);
    const bool insideBreak = before == kCr && after == kLf;
    const bool insidePair = IsHighSurrogate(before) && IsLowSurrogate(after);
    if (insideBreak || insidePair) {
        return forward ? position + 1 : position - 1;
    }
    return position;
}

// Stepping one unit and then forward out of a break or pair crosses either in one move; Previous
// does the same the other way.
ListingModel::Position ListingModel::Next(Position position) const {
    return position >= Size() ? Size() : Valid(position + 1, true);
}

ListingModel::Position ListingModel::Previous(Position position) const {
    return position == 0 ? 0 : Valid(position - 1, false);
}

std::size_t ListingModel::ColumnOf(Position position) const {
    return position - LineStart(LineOf(position));
}

// A goal column beyond a short line stops at that line's end.
ListingModel::Position ListingModel::AtColumn(std::size_t line, std::size_t column) const {
    return Valid(LineStart(line) + std::min(column, LineLength(line)), false);
}

// Sets the goal column anew, so a caller that wants to keep the old one must put it back, as Move
// does.
void ListingModel::Select(Position anchor, Position caret) {
    anchor_ = Valid(anchor, false);
    caret_ = Valid(caret, false);
    goalColumn_ = ColumnOf(caret_);
}

void ListingModel::SelectAll() {
    Select(0, Size());
}

void ListingModel::MoveCaret(Position to, bool extend) {
    Select(extend ? anchor_ : to, to);
}

// Only computes the target and changes nothing. Left and Right give the near end of a selection
// when there is one; vertical motions aim at goalColumn_, not at the caret's own column.
ListingModel::Position ListingModel::Moved(Motion motion, std::size_t pageLines) const {
    const std::size_t line = LineOf(caret_);
    const std::size_t last = LineCount() - 1;
    const std::size_t page = std::max<std::size_t>(pageLines, 1);
    switch (motion) {
        case Motion::Left:
            return HasSelection() ? SelectionStart() : Previous(caret_);
        case Motion::Right:
            return HasSelection() ? SelectionEnd() : Next(caret_);
        case Motion::WordLeft: {
            // Starting one step back leaves the current word when the caret is at its start. In
            // "ab cd" from 3, it passes the space at 2 and ends at 0. Breaks count as blank, so it
            // goes on into earlier lines.
            Position at = Previous(caret_);
            while (at > 0 && KindOf(At(at)) == Kind::Blank) {
                at = Previous(at);
            }
            return at == 0 ? 0 : WordAt(at).first;
        }
        case Motion::WordRight: {
            // On a line break WordAt gives an empty range, and the loop below then carries the
            // position over the break.
            Position at = caret_ < Size() ? WordAt(caret_).second : caret_;
            while (at < Size() && KindOf(At(at)) == Kind::Blank) {
                at = Next(at);
            }
            return at;
        }
        case Motion::Up:
            return line == 0 ? caret_ : AtColumn(line - 1, goalColumn_);
        case Motion::Down:
            return line == last ? caret_ : AtColumn(line + 1, goalColumn_);
        case Motion::PageUp:
            return AtColumn(line > page ? line - page : 0, goalColumn_);
        case Motion::PageDown:
            return AtColumn(std::min(line + page, last), goalColumn_);
        case Motion::LineStart:
            return LineStart(line);
        case Motion::LineEnd:
            return LineStart(line) + LineLength(line);
        case Motion::TextStart:
            return 0;
        case Motion::TextEnd:
            return Size();
    }
    return caret_;
}

void ListingModel::Move(Motion motion, std::size_t pageLines, bool extend) {
    // MoveCaret overwrites the goal column. Restored after a vertical move, a goal of 40 survives
    // a line of 5 characters and is reached again on the next long one.
    const std::size_t goal = goalColumn_;
    const Position to = Moved(motion, pageLines);
    const bool vertical = motion == Motion::Up || motion == Motion::Down ||
                          motion == Motion::PageUp || motion == Motion::PageDown;
    // Shift+arrow goes on from the caret; an arrow alone first collapses the selection.
    if (extend && motion == Motion::Left) {
        MoveCaret(Previous(caret_), true);
    } else if (extend && motion == Motion::Right) {
        MoveCaret(Next(caret_), true);
    } else {
        MoveCaret(to, extend);
    }
    if (vertical) {
        goalColumn_ = goal;
    }
}

// The run of units of one kind around `position`, kept within its line. The end of the text counts
// as its last unit, and a unit of a line break gives an empty range.
std::pair<ListingModel::Position, ListingModel::Position> ListingModel::WordAt(
    Position position) const {
    if (Size() == 0) {
        return {0, 0};
    }
    position = std::min(position, Size() - 1);
    if (At(position) == kLf || At(position) == kCr) {
        return {position, position};
    }
    const Kind kind = KindOf(At(position));
    const std::size_t line = LineOf(position);
    const Position lineStart = LineStart(line);
    const Position lineEnd = lineStart + LineLength(line);
    Position first = position;
    while (first > lineStart && KindOf(At(first - 1)) == kind) {
        --first;
    }
    Position last = position;
    while (last < lineEnd && KindOf(At(last)) == kind) {
        ++last;
    }
    return {first, last};
}

// Only ever raises the width, so after a deletion widest_ may exceed all the lines left.
void ListingModel::NoteWidth(std::size_t line) {
    widest_ = std::max(widest_, CellsOf(Line(line)));
}

// Backspacing at 5 and again at 4 gives one step with at = 3 and removed = 2; typing two
// characters there then sets inserted = 2. A deletion after that starts a new step. A joined edit
// keeps the text saved at the first one, so one Undo takes back the whole run.
void ListingModel::NoteUndoable(Position from, Position to, std::size_t inserted) {
    // The system's edit box goes on with the last undoable edit while the next one deletes
    // next to what it deleted, or inserts where it deleted or at either end of what it inserted.
    if (to > from) {
        Change* const run = undo_ ? &undo_->change : nullptr;
        if (run != nullptr && run->inserted == 0 && run->removed > 0 &&
            (from == run->at || to == run->at)) {
            run->removed += to - from;
            run->at = from;
        } else {
            undo_ = Undoable{
                .text = text_, .change = {.at = from, .removed = to - from}, .widest = widest_};
        }
    }
    if (inserted > 0) {
        Change* const run = undo_ ? &undo_->change : nullptr;
        if (run != nullptr &&
            (from == run->at || (run->inserted > 0 && from == run->at + run->inserted))) {
            run->inserted += inserted;
        } else {
            undo_ = Undoable{
                .text = text_, .change = {.at = from, .inserted = inserted}, .widest = widest_};
        }
    }
}

void ListingModel::Replace(Position from, Position to, std::u16string_view text) {
    // Must precede the change, as it saves the text and width as they still are.
    NoteUndoable(from, to, text.size());
    text_.Replace(from, to, text);
    // Inserted breaks make new lines and a deletion joins old ones, so the lines from the edit's
    // start to the end of the inserted text are measured again.
    const std::size_t firstLine = LineOf(from);
    const std::size_t lastLine = LineOf(from + text.size());
    for (std::size_t line = firstLine; line <= lastLine; ++line) {
        NoteWidth(line);
    }
    // Not ProgramChanged, which would drop the undo step just recorded.
    ++revision_;
}

void ListingModel::ReplaceSelection(std::u16string_view text) {
    const Position start = SelectionStart();
    Replace(start, SelectionEnd(), text);
    // Text that ends in CR before a line's LF would leave the caret inside the line break.
    caret_ = anchor_ = Valid(start + text.size(), true);
    goalColumn_ = ColumnOf(caret_);
}

// Selects the character before the caret and deletes the selection, so a CR LF or a surrogate pair
// goes as one. At the text's start nothing gets selected, and neither text nor undo step changes.
void ListingModel::DeleteBackward() {
    if (!HasSelection()) {
        anchor_ = Previous(caret_);
    }
    if (HasSelection()) {
        ReplaceSelection({});
    }
}

void ListingModel::DeleteForward() {
    if (!HasSelection()) {
        anchor_ = Next(caret_);
    }
    if (HasSelection()) {
        ReplaceSelection({});
    }
}

// An existing selection is deleted instead, and the motion is not looked at.
void ListingModel::DeleteTo(Motion motion) {
    if (!HasSelection()) {
        anchor_ = Moved(motion, 1);
    }
    if (HasSelection()) {
        ReplaceSelection({});
    }
}

void ListingModel::Type(char32_t character) {
    if (character == kBackspace) {
        DeleteBackward();
        return;
    }
    if (character == U'\r') {
        ReplaceSelection(u"\r\n");
        return;
    }
    // Tab and LF fall under this too and insert nothing.
    if (character < 0x20 || character == 0x7F) {
        return;
    }
    std::u16string units;
    PutUtf16(character, units);
    ReplaceSelection(units);
}

// Swaps the text with the saved one and records the reverse step, so a second call redoes. After
// "ab" typed at 5, the result is at 5, removed 2, inserted 0, and the next call puts both back and
// selects 5 to 7. With nothing to undo the result is an empty change.
ListingModel::Change ListingModel::Undo() {
    if (!undo_) {
        return {};
    }
    const Change undone{.at = undo_->change.at,
                        .removed = undo_->change.inserted,
                        .inserted = undo_->change.removed};
    // Built before text_ is overwritten, since it must hold the text as it is now.
    Undoable redo{.text = text_, .change = undone, .widest = widest_};
    text_ = std::move(undo_->text);
    // What comes back was measured before: a wide line undone takes its width away with it.
    widest_ = undo_->widest;
    undo_ = std::move(redo);
    // Follows the swap because Select checks both positions against text_.
    Select(undone.at, undone.at + undone.inserted);
    ++revision_;
    return undone;
}

// The same range at the same revision gives back the earlier copy if someone still holds it. The
// model keeps weak pointers only, so a copy lives as long as its holders want it.
std::shared_ptr<ListingCopy> ListingModel::CopySelection() {
    const Position from = SelectionStart();
    const Position to = SelectionEnd();
    if (lastCopy_ && lastCopy_->revision == revision_ && lastCopy_->from == from &&
        lastCopy_->to == to) {
        if (auto copy = lastCopy_->copy.lock()) {
            return copy;
        }
    }
    std::erase_if(copies_, [](const std::weak_ptr<ListingCopy>& copy) { return copy.expired(); });
    auto copy = std::make_shared<ListingCopy>(text_, from, to);
    copies_.push_back(copy);
    lastCopy_ = LastCopy{.copy = copy, .revision = revision_, .from = from, .to = to};
    return copy;
}

// Whether a copy still held elsewhere has yet to turn its range into text of its own.
bool ListingModel::CopyPending() const {
    return std::any_of(copies_.begin(), copies_.end(), [](const std::weak_ptr<ListingCopy>& weak) {
        const auto copy = weak.lock();
        return copy && !copy->Made();
    });
}

}  // namespace listing
