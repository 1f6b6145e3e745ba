#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dump_text.h"

namespace listing {

// A text as a row of pieces, each a stretch of one of two sources: the text of a dump, made on
// demand, or the units added since (typed, pasted, set), which only ever grow. An edit changes
// the row, never a source, so a copy of the table is a snapshot of the text that costs its row.
// Positions count UTF-16 units.
class PieceTable {
public:
    PieceTable();

    // Empties the text; with `dump`, it is then laid over that dump's text, none of it written.
    void Reset(std::optional<DumpText> dump = std::nullopt);
    // The dump's text grows to `bytes` bytes at the end of the text.
    void SetDumpWritten(std::size_t bytes);
    [[nodiscard]] bool HoldsDump() const { return sources_->dump.has_value(); }
    [[nodiscard]] int DumpAddressDigits() const {
        return sources_->dump ? sources_->dump->AddressDigits() : 0;
    }

    [[nodiscard]] std::size_t Size() const { return size_; }
    [[nodiscard]] char16_t At(std::size_t position) const;
    // The units [from, to) appended to `out`, or written at `out`, which has room for them.
    void AppendTo(std::size_t from, std::size_t to, std::u16string& out) const;
    void CopyTo(std::size_t from, std::size_t to, char16_t* out) const;
    // The same as UTF-8 (lone surrogates as U+FFFD).
    void AppendUtf8(std::size_t from, std::size_t to, std::string& out) const;

    // Line feeds before `position`, and the position of the one numbered `index` (from 0).
    [[nodiscard]] std::size_t BreaksBefore(std::size_t position) const;
    [[nodiscard]] std::size_t BreakPosition(std::size_t index) const;
    [[nodiscard]] std::size_t Breaks() const { return BreaksBefore(size_); }

    void Replace(std::size_t from, std::size_t to, std::u16string_view text);
    void Append(std::u16string_view text) { Replace(size_, size_, text); }

    // Bytes held for the row and the added units.
    [[nodiscard]] std::size_t BytesHeld() const;

private:
    struct Sources {
        std::optional<DumpText> dump;
        std::u16string added;
        std::vector<std::size_t> addedBreaks;  // where the added units hold a line feed
    };
    struct Piece {
        bool added;
        std::size_t from;  // in its source
        std::size_t length;
        std::size_t at;      // where it starts in the text
        std::size_t breaks;  // line feeds in the text before it
    };

    [[nodiscard]] std::size_t PieceAt(std::size_t position) const;
    [[nodiscard]] std::size_t SourceBreaks(const Piece& piece, std::size_t from,
                                           std::size_t to) const;
    template <class Emit>
    void ForEachStretch(std::size_t from, std::size_t to, Emit emit) const;
    void Renumber(std::size_t fromPiece);

    std::shared_ptr<Sources> sources_;
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
};

}  // namespace listing
