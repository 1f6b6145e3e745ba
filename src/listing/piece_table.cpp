/*
 * Edits and reads a text whose characters stay in storage that only grows, while each change
 * rebuilds or extends the row of pieces over it. Lookups are binary searches on the start and the
 * line feed count kept in each piece, so both must be right before the next search: Replace()
 * renumbers from where the row changed, and SetDumpWritten() sets them for a piece it adds. Ranges
 * are read through ForEachStretch(), which turns text positions into source offsets. Copies of a
 * table share the sources but own their rows, so units added through one copy leave the offsets
 * held by another valid.
 */
#include "piece_table.h"

#include <algorithm>
#include <iterator>

#include "utf8.h"

namespace listing {

// An empty table has sources too, so the other methods can follow the pointer without testing it.
PieceTable::PieceTable() : sources_(std::make_shared<Sources>()) {}

void PieceTable::Reset(std::optional<DumpText> dump) {
    // Snapshots keep the sources they were taken of.
    sources_ = std::make_shared<Sources>();
    sources_->dump = std::move(dump);
    // A new vector, not clear(), which would keep the capacity that BytesHeld() counts.
    pieces_ = std::vector<Piece>();
    size_ = 0;
}

// Grows only: a count no higher than the one already written is ignored, as is a call without a
// dump.
void PieceTable::SetDumpWritten(std::size_t bytes) {
    if (!sources_->dump || bytes <= sources_->dump->Written()) {
        return;
    }
    DumpText& dump = *sources_->dump;
    const std::size_t from = dump.Size();
    dump.SetWritten(bytes);
    const std::size_t more = dump.Size() - from;
    if (more == 0) {
        return;
    }
    // The last piece grows only if it ends where the dump's text ended. If 100 units were written
    // and the user cut the last 10, that piece ends at 90, so a new piece starts at 100 and the
    // cut units do not come back.
    if (!pieces_.empty() && !pieces_.back().added &&
        pieces_.back().from + pieces_.back().length == from) {
        pieces_.back().length += more;
    } else {
        const std::size_t breaks = pieces_.empty() ? 0 : Breaks();
        pieces_.push_back(
            Piece{.added = false, .from = from, .length = more, .at = size_, .breaks = breaks});
    }
    size_ += more;
}

// The last piece starting at or before `position`; the row must not be empty. With pieces at 0, 5
// and 9, position 5 finds the third as the first one beyond it and gives index 1. A position past
// the end gives the last piece.
std::size_t PieceTable::PieceAt(std::size_t position) const {
    const auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), position,
                         [](std::size_t value, const Piece& piece) { return value < piece.at; });
    return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}

// Counts the line feeds in [from, to), which are source offsets, not text positions. The added
// ones are sorted because units are only appended: with feeds at 3, 7 and 12, the range [3, 12)
// gives 2 - 0 = 2.
std::size_t PieceTable::SourceBreaks(const Piece& piece, std::size_t from, std::size_t to) const {
    if (!piece.added) {
        return sources_->dump->BreaksBefore(to) - sources_->dump->BreaksBefore(from);
    }
    const std::vector<std::size_t>& breaks = sources_->addedBreaks;
    return static_cast<std::size_t>(std::lower_bound(breaks.begin(), breaks.end(), to) -
                                    std::lower_bound(breaks.begin(), breaks.end(), from));
}

char16_t PieceTable::At(std::size_t position) const {
    const Piece& piece = pieces_[PieceAt(position)];
    const std::size_t offset = piece.from + (position - piece.at);
    return piece.added
               ? sources_->added[offset]
               : static_cast<char16_t>(static_cast<unsigned char>(sources_->dump->At(offset)));
}

// Hands `emit` the source range of each piece that [from, to) touches, in text order. An empty or
// reversed range emits nothing, and that test also keeps PieceAt() from being asked about an empty
// row.
template <class Emit>
void PieceTable::ForEachStretch(std::size_t from, std::size_t to, Emit emit) const {
    to = std::min(to, size_);
    if (from >= to) {
        return;
    }
    for (std::size_t index = PieceAt(from); index < pieces_.size(); ++index) {
        const Piece& piece = pieces_[index];
        if (piece.at >= to) {
            break;
        }
        // From text position to source offset: for a piece at 10 that reads its source from 40,
        // the range [15, 25) becomes [45, 55).
        const std::size_t begin = std::max(from, piece.at) - piece.at + piece.from;
        const std::size_t end = std::min(to, piece.at + piece.length) - piece.at + piece.from;
        emit(piece, begin, end);
    }
}

void PieceTable::AppendTo(std::size_t from, std::size_t to, std::u16string& out) const {
    const std::size_t at = out.size();
    // Must equal what CopyTo() will write. The nested minimum makes a range beyond the end come to
    // 0 instead of wrapping: with 10 units, [12, 15) gives 10 - 10.
    out.resize(at + (std::min(to, size_) - std::min(from, std::min(to, size_))));
    CopyTo(from, to, out.data() + at);
}

void PieceTable::CopyTo(std::size_t from, std::size_t to, char16_t* out) const {
    // `out` is captured by reference, so each stretch is written where the one before it ended.
    ForEachStretch(from, to, [&](const Piece& piece, std::size_t begin, std::size_t end) {
        if (piece.added) {
            out = std::copy(sources_->added.begin() + static_cast<std::ptrdiff_t>(begin),
                            sources_->added.begin() + static_cast<std::ptrdiff_t>(end), out);
        } else {
            sources_->dump->CopyTo(begin, end, out);
            out += end - begin;
        }
    });
}

void PieceTable::AppendUtf8(std::size_t from, std::size_t to, std::string& out) const {
    const auto write = [&out](char32_t c) {
        char bytes[4];
        out.append(bytes, utf8::Encode(c, bytes));
    };
    // A pair is taken whole even where a piece ends between its halves.
    utf8::FromUtf16 reader;
    ForEachStretch(from, to, [&](const Piece& piece, std::size_t begin, std::size_t end) {
        if (piece.added) {
            for (std::size_t at = begin; at < end; ++at) {
                reader.Read(sources_->added[at], write);
            }
        } else {
            // A dump's text is ASCII: a surrogate before it has no other half.
            reader.Finish(write);
            const std::size_t at = out.size();
            // One byte for each unit, which holds only because the dump's text is ASCII.
            out.resize(at + (end - begin));
            sources_->dump->CopyTo(begin, end, out.data() + at);
        }
    });
    reader.Finish(write);
}

std::size_t PieceTable::BreaksBefore(std::size_t position) const {
    if (pieces_.empty()) {
        return 0;
    }
    // Handled apart because the offset worked out below would run past the last piece, into source
    // units that are not in the text.
    if (position >= size_) {
        const Piece& last = pieces_.back();
        return last.breaks + SourceBreaks(last, last.from, last.from + last.length);
    }
    const Piece& piece = pieces_[PieceAt(position)];
    return piece.breaks + SourceBreaks(piece, piece.from, piece.from + (position - piece.at));
}

// `index` must be below Breaks(). A piece without line feeds has the same count as the piece after
// it, so the last match is the one that holds the feed: with counts 0, 2, 2 and 5, index 2 is
// found in the third piece.
std::size_t PieceTable::BreakPosition(std::size_t index) const {
    const auto after = std::upper_bound(
        pieces_.begin(), pieces_.end(), index,
        [](std::size_t value, const Piece& piece) { return value < piece.breaks; });
    const Piece& piece = *std::prev(after);
    const std::size_t within = index - piece.breaks;
    std::size_t offset = 0;
    if (piece.added) {
        const std::vector<std::size_t>& breaks = sources_->addedBreaks;
        const auto first = std::lower_bound(breaks.begin(), breaks.end(), piece.from);
        offset = *(first + static_cast<std::ptrdiff_t>(within));
    } else {
        offset = sources_->dump->BreakOffset(sources_->dump->BreaksBefore(piece.from) + within);
    }
    return piece.at + (offset - piece.from);
}

void PieceTable::Replace(std::size_t from, std::size_t to, std::u16string_view text) {
    // Positions past the end are pulled back to it, and a `to` before `from` makes the change a
    // plain insertion at `from`.
    from = std::min(from, size_);
    to = std::clamp(to, from, size_);
    std::u16string& added = sources_->added;
    const std::size_t addedFrom = added.size();
    added.append(text);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == u'\n') {
            sources_->addedBreaks.push_back(addedFrom + at);
        }
    }
    // Text written a piece at a time at the end grows the last piece.
    if (from == size_ && to == size_ && !pieces_.empty() && pieces_.back().added &&
        pieces_.back().from + pieces_.back().length == addedFrom) {
        // Nothing to renumber: a piece's start and line feed count describe only what comes before
        // it.
        pieces_.back().length += text.size();
        size_ += text.size();
        return;
    }

    // What stays of the pieces that the change begins and ends in.
    std::size_t first = pieces_.size();
    // The pieces [first, last) give way to `middle`. Replacing [3, 5) in a single piece of 10
    // units leaves a head of 3, the new text and a tail of 5, with first 0 and last 1. The zeros
    // in `at` and `breaks` are filled in by Renumber().
    std::size_t last = pieces_.size();
    std::vector<Piece> middle;
    if (from < size_) {
        first = PieceAt(from);
        const Piece& piece = pieces_[first];
        if (from > piece.at) {
            middle.push_back(Piece{.added = piece.added,
                                   .from = piece.from,
                                   .length = from - piece.at,
                                   .at = 0,
                                   .breaks = 0});
        }
    }
    if (!text.empty()) {
        middle.push_back(
            Piece{.added = true, .from = addedFrom, .length = text.size(), .at = 0, .breaks = 0});
    }
    if (to < size_) {
        last = PieceAt(to);
        const Piece& piece = pieces_[last];
        if (to > piece.at) {
            const std::size_t cut = to - piece.at;
            middle.push_back(Piece{.added = piece.added,
                                   .from = piece.from + cut,
                                   .length = piece.length - cut,
                                   .at = 0,
                                   .breaks = 0});
            // The cut piece lives on as its tail in `middle`, so the old one must go. When `to`
            // falls on a piece's start, that piece stays whole and is not counted.
            ++last;
        }
    }
    // Typing on at the end of what was typed before stays one piece.
    std::size_t start = first;
    if (!middle.empty() && start > 0) {
        const Piece& before = pieces_[start - 1];
        const Piece& next = middle.front();
        if (before.added == next.added && before.from + before.length == next.from) {
            middle.front().from = before.from;
            middle.front().length += before.length;
            // The piece before is now part of the front of `middle`; left in the row, its units
            // would appear twice.
            --start;
        }
    }
    // An empty change inside a piece cuts it into a head and a tail that still adjoin, and they
    // are joined again here. After a join `at` stays put, so the longer piece is tested against
    // its new neighbour.
    for (std::size_t at = 0; at + 1 < middle.size();) {
        Piece& left = middle[at];
        const Piece& right = middle[at + 1];
        if (left.added == right.added && left.from + left.length == right.from) {
            left.length += right.length;
            middle.erase(middle.begin() + static_cast<std::ptrdiff_t>(at + 1));
        } else {
            ++at;
        }
    }
    // The new row is made whole before it replaces the old one: memory that runs short leaves
    // the text as it was.
    std::vector<Piece> row;
    row.reserve(start + middle.size() + (pieces_.size() - last));
    row.insert(row.end(), pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(start));
    row.insert(row.end(), middle.begin(), middle.end());
    row.insert(row.end(), pieces_.begin() + static_cast<std::ptrdiff_t>(last), pieces_.end());
    pieces_.swap(row);
    size_ = size_ - (to - from) + text.size();
    // Only after the swap, since it works on the new row; the pieces before `start` keep their
    // numbers.
    Renumber(start);
}

// Works each piece out from the one before it, so the piece before `fromPiece` must be right
// already. An empty row needs nothing.
void PieceTable::Renumber(std::size_t fromPiece) {
    for (std::size_t index = fromPiece; index < pieces_.size(); ++index) {
        if (index == 0) {
            pieces_[0].at = 0;
            pieces_[0].breaks = 0;
            continue;
        }
        const Piece& before = pieces_[index - 1];
        pieces_[index].at = before.at + before.length;
        pieces_[index].breaks =
            before.breaks + SourceBreaks(before, before.from, before.from + before.length);
    }
}

// Counts capacity, not length. Tables that share sources each count the added units in full, so
// their sums overlap.
std::size_t PieceTable::BytesHeld() const {
    return pieces_.capacity() * sizeof(Piece) + sources_->added.capacity() * sizeof(char16_t) +
           sources_->addedBreaks.capacity() * sizeof(std::size_t);
}

}  // namespace listing
