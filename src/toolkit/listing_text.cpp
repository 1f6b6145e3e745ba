/*
 * Keeps a listing as one run of UTF-16 units beside an index of line starts, and moves a caret and
 * selection over it. UTF-8 comes in through Append, which decodes it into Push; edits go through
 * ReplaceSelection, which splices the units and repairs the index from the first line touched.
 * Both take their memory before they change the text. Caret and anchor pass through Valid, so that
 * motions and deletions treat a CR LF or a surrogate pair as one step.
 */
#include "listing_text.h"

#include <algorithm>
#include <utility>

#include "utf8.h"

namespace toolkit {

namespace {

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

[[nodiscard]] bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

[[nodiscard]] bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A surrogate pair counts once: its high half gives 2, its low half 0. Half-width katakana such as
// U+FF71 give 1, although they lie above 0x2E80.
[[nodiscard]] std::size_t Columns(char16_t unit) {
    if (IsLowSurrogate(unit)) {
        return 0;
    }
    const bool halfWidthForm = unit >= 0xFF61 && unit <= 0xFFDC;
    return unit >= 0x2E80 && !halfWidthForm ? 2 : 1;
}

enum class Kind { Blank, Word, Other };

// Line breaks and the full-width space U+3000 are blanks; other non-ASCII units are Word, both
// halves of a surrogate pair included, so a run of one kind does not split a pair.
[[nodiscard]] Kind KindOf(char16_t unit) {
    if (unit == u' ' || unit == u'\t' || unit == kCr || unit == kLf || unit == 0x3000) {
        return Kind::Blank;
    }
    const bool ascii = unit < 0x80;
    const bool alphanumeric = (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'Z') ||
                              (unit >= u'a' && unit <= u'z') || unit == u'_';
    return !ascii || alphanumeric ? Kind::Word : Kind::Other;
}

// Grows `vector` to hold `more` further elements, by a quarter of what it holds at least.
template <class T>
void Grow(std::vector<T>& vector, std::size_t more) {
    const std::size_t needed = vector.size() + more;
    if (needed <= vector.capacity()) {
        return;
    }
    // With 40000 elements filling the block and one more wanted, this reserves 40000 + 10000 +
    // 4096 = 54096.
    vector.reserve(std::max(needed, vector.capacity() + vector.capacity() / 4 + 4096));
}

}  // namespace

// An empty text is one line starting at 0, so starts_ is never empty and LineOf always finds a
// line.
ListingText::ListingText() : starts_{0} {}

void ListingText::Reserve(std::size_t units, std::size_t lines) {
    units_.reserve(units);
    starts_.reserve(lines + 1);
}

void ListingText::SetText(std::string_view utf8) {
    Clear();
    Append(utf8);
    // Nothing is to come after a whole text: a character cut at its end is none.
    utf8::ToUtf16(std::exchange(pending_, {}), [this](char16_t unit) { Push(unit); });
}

void ListingText::Clear() {
    // Given back whole: a new listing grows from nothing again.
    std::vector<std::size_t> starts{0};
    // The vector above is the only allocation here and comes first, so a failure leaves the old
    // text whole.
    units_ = std::vector<char16_t>();
    starts_ = std::move(starts);
    pending_.clear();
    widest_ = 0;
    lastColumns_ = 0;
    caret_ = anchor_ = 0;
    goalColumn_ = 0;
    ++revision_;
}

void ListingText::Room(std::size_t more) {
    Grow(units_, more);
}

void ListingText::Push(char16_t unit) {
    units_.push_back(unit);
    if (unit == kLf) {
        // The next line starts just after the LF even when nothing follows yet, so a text that
        // ends in a break has an empty last line.
        starts_.push_back(units_.size());
        lastColumns_ = 0;
        return;
    }
    if (unit != kCr) {
        lastColumns_ += Columns(unit);
        widest_ = std::max(widest_, lastColumns_);
    }
}

void ListingText::Append(std::string_view utf8) {
    // A character split between pieces waits for the rest of it.
    std::string joined;
    if (!pending_.empty()) {
        joined = pending_ + std::string(utf8);
        utf8 = joined;
    }
    const std::size_t tail = utf8::IncompleteTail(utf8);
    std::string rest(utf8.substr(utf8.size() - tail));
    // What stays in utf8 ends on a whole character, and its byte count is an upper bound for the
    // units to come: 1 to 3 bytes give one unit, 4 bytes give two.
    utf8.remove_suffix(tail);
    // All the memory first, so that nothing has changed where it cannot be had.
    Room(utf8.size());
    Grow(starts_, static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '\n')));
    pending_ = std::move(rest);
    utf8::ToUtf16(utf8, [this](char16_t unit) { Push(unit); });
    ++revision_;
}

void ListingText::DropOpeningBreak() {
    if (units_.size() < 2 || units_[0] != kCr || units_[1] != kLf) {
        return;
    }
    units_.erase(units_.begin(), units_.begin() + 2);
    starts_.erase(starts_.begin() + 1);
    for (std::size_t line = 1; line < starts_.size(); ++line) {
        starts_[line] -= 2;
    }
    caret_ = caret_ >= 2 ? caret_ - 2 : 0;
    anchor_ = anchor_ >= 2 ? anchor_ - 2 : 0;
    ++revision_;
}

std::string ListingText::Text() const {
    std::string text;
    text.reserve(units_.size());
    const auto write = [&text](char32_t c) {
        char bytes[4];
        text.append(bytes, utf8::Encode(c, bytes));
    };
    utf8::FromUtf16 reader;
    for (const char16_t unit : units_) {
        reader.Read(unit, write);
    }
    reader.Finish(write);
    return text;
}

std::u16string_view ListingText::Line(std::size_t line) const {
    const Position start = starts_[line];
    Position end = line + 1 < starts_.size() ? starts_[line + 1] - 1 : units_.size();
    if (end > start && line + 1 < starts_.size() && units_[end - 1] == kCr) {
        --end;
    }
    return {units_.data() + start, end - start};
}

std::size_t ListingText::LineOf(Position position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::size_t ListingText::BytesHeld() const {
    return units_.capacity() * sizeof(char16_t) + starts_.capacity() * sizeof(std::size_t);
}

std::u16string_view ListingText::Selected() const {
    return Units().substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

// In "a\r\nb" position 2 lies between CR and LF; it becomes 3 going forward and 1 going back.
// Positions beyond the text are cut to its end.
ListingText::Position ListingText::Valid(Position position, bool forward) const {
    position = std::min(position, units_.size());
    if (position == 0 || position == units_.size()) {
        return position;
    }
    const bool insideBreak = units_[position - 1] == kCr && units_[position] == kLf;
    const bool insidePair =
        IsHighSurrogate(units_[position - 1]) && IsLowSurrogate(units_[position]);
    if (insideBreak || insidePair) {
        return forward ? position + 1 : position - 1;
    }
    return position;
}

ListingText::Position ListingText::Next(Position position) const {
    return position >= units_.size() ? units_.size() : Valid(position + 1, true);
}

ListingText::Position ListingText::Previous(Position position) const {
    return position == 0 ? 0 : Valid(position - 1, false);
}

std::size_t ListingText::ColumnOf(Position position) const {
    return position - starts_[LineOf(position)];
}

ListingText::Position ListingText::AtColumn(std::size_t line, std::size_t column) const {
    const std::u16string_view text = Line(line);
    // A line shorter than the wanted column gives its end. Rounding goes backward, so a column
    // inside a surrogate pair lands before the character.
    return Valid(starts_[line] + std::min(column, text.size()), false);
}

void ListingText::Select(Position anchor, Position caret) {
    anchor_ = Valid(anchor, false);
    caret_ = Valid(caret, false);
    goalColumn_ = ColumnOf(caret_);
}

void ListingText::SelectAll() {
    Select(0, units_.size());
}

void ListingText::MoveCaret(Position to, bool extend) {
    Select(extend ? anchor_ : to, to);
}

ListingText::Position ListingText::Moved(Motion motion, std::size_t pageLines) const {
    const std::size_t line = LineOf(caret_);
    const std::size_t last = starts_.size() - 1;
    const std::size_t page = std::max<std::size_t>(pageLines, 1);
    switch (motion) {
        case Motion::Left:
            return HasSelection() ? SelectionStart() : Previous(caret_);
        case Motion::Right:
            return HasSelection() ? SelectionEnd() : Next(caret_);
        case Motion::WordLeft: {
            // In "foo bar" with the caret at 4, this steps to 3, goes back over the blank to 2 and
            // returns the start of that word, 0. Line breaks are blanks too, so the search crosses
            // lines.
            Position at = Previous(caret_);
            while (at > 0 && KindOf(units_[at]) == Kind::Blank) {
                at = Previous(at);
            }
            return at == 0 ? 0 : WordAt(at).first;
        }
        case Motion::WordRight: {
            Position at = caret_ < units_.size() ? WordAt(caret_).second : caret_;
            while (at < units_.size() && KindOf(units_[at]) == Kind::Blank) {
                at = Next(at);
            }
            return at;
        }
        case Motion::Up:
            return line == 0 ? caret_ : AtColumn(line - 1, goalColumn_);
        case Motion::Down:
            return line == last ? caret_ : AtColumn(line + 1, goalColumn_);
        case Motion::PageUp:
            // Both numbers are unsigned; the test keeps line - page from wrapping when less than a
            // page lies above.
            return AtColumn(line > page ? line - page : 0, goalColumn_);
        case Motion::PageDown:
            return AtColumn(std::min(line + page, last), goalColumn_);
        case Motion::LineStart:
            return starts_[line];
        case Motion::LineEnd:
            return starts_[line] + Line(line).size();
        case Motion::TextStart:
            return 0;
        case Motion::TextEnd:
            return units_.size();
    }
    return caret_;
}

void ListingText::Move(Motion motion, std::size_t pageLines, bool extend) {
    // MoveCaret sets goalColumn_ to the column reached, so the old goal is saved here and put back
    // after vertical motions. Going down from column 10 through a line of 3 units, the caret
    // stands at 3 there and returns to 10 on the next long line.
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

std::pair<ListingText::Position, ListingText::Position> ListingText::WordAt(
    Position position) const {
    if (units_.empty()) {
        return {0, 0};
    }
    // The end of the text counts as its last unit, so a caret just after the final word still
    // finds that word.
    position = std::min(position, units_.size() - 1);
    if (units_[position] == kLf || units_[position] == kCr) {
        return {position, position};
    }
    const Kind kind = KindOf(units_[position]);
    const Position lineStart = starts_[LineOf(position)];
    const Position lineEnd = lineStart + Line(LineOf(position)).size();
    Position first = position;
    while (first > lineStart && KindOf(units_[first - 1]) == kind) {
        --first;
    }
    Position last = position;
    while (last < lineEnd && KindOf(units_[last]) == kind) {
        ++last;
    }
    return {first, last};
}

void ListingText::Reindex(std::size_t fromLine) {
    // Starts up to fromLine lie at or before the edit and stay; the later ones are dropped and
    // found again by scanning to the end of the text.
    starts_.resize(fromLine + 1);
    Position at = starts_[fromLine];
    // ReplaceSelection has made room for every line this can add.
    for (; at < units_.size(); ++at) {
        if (units_[at] == kLf) {
            starts_.push_back(at + 1);
        }
    }
}

void ListingText::NoteWidth(std::size_t line) {
    std::size_t columns = 0;
    for (const char16_t unit : Line(line)) {
        columns += Columns(unit);
    }
    // The maximum only grows: shortening the widest line leaves it as it was. lastColumns_ must
    // follow the last line, because Push goes on counting from it.
    widest_ = std::max(widest_, columns);
    if (line + 1 == starts_.size()) {
        lastColumns_ = columns;
    }
}

// The new text must not be a view into units_, such as Selected() returns, because making room and
// erasing move those units.
void ListingText::ReplaceSelection(std::u16string_view text) {
    const Position start = SelectionStart();
    const Position end = SelectionEnd();
    const std::size_t firstLine = LineOf(start);
    const std::size_t removedBreaks = static_cast<std::size_t>(
        std::count(units_.begin() + static_cast<std::ptrdiff_t>(start),
                   units_.begin() + static_cast<std::ptrdiff_t>(end), kLf));
    const std::size_t addedBreaks =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), kLf));
    Room(text.size());
    Grow(starts_, addedBreaks);
    units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(start),
                 units_.begin() + static_cast<std::ptrdiff_t>(end));
    units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(start), text.begin(), text.end());
    if (removedBreaks == 0 && addedBreaks == 0) {
        // Only the lines after this one move, by what the line gained or lost.
        for (std::size_t line = firstLine + 1; line < starts_.size(); ++line) {
            // No break was removed, so these starts all lie beyond the selection. Putting 5 units
            // in place of 3 moves each of them by 2.
            starts_[line] = starts_[line] + text.size() - (end - start);
        }
    } else {
        Reindex(firstLine);
    }
    for (std::size_t line = firstLine; line <= firstLine + addedBreaks; ++line) {
        NoteWidth(line);
    }
    // Text that ends in CR before a line's LF would leave the caret inside the line break.
    caret_ = anchor_ = Valid(start + text.size(), true);
    goalColumn_ = ColumnOf(caret_);
    ++revision_;
}

void ListingText::DeleteBackward() {
    if (!HasSelection()) {
        // Selects the one step before the caret, so that a CR LF or a surrogate pair is removed
        // whole; at the start of the text the selection stays empty.
        anchor_ = Previous(caret_);
    }
    ReplaceSelection({});
}

void ListingText::DeleteForward() {
    if (!HasSelection()) {
        anchor_ = Next(caret_);
    }
    ReplaceSelection({});
}

}  // namespace toolkit
