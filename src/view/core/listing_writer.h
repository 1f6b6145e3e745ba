#pragma once

// The dump listing: 16 bytes to a line, each line headed by its 8-digit (or 12-digit) address,
// lines joined by CR LF. It is written a byte at a time into a sink, so that a dump can yield and
// be cancelled after any byte.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "address_digits.h"

namespace view {

class ListingSink {
public:
    virtual ~ListingSink() = default;
    virtual void Append(std::string_view text) = 0;
    virtual void SetEmpty() = 0;
    // Removes the CR LF that every line head, the first one's too, begins with.
    virtual void DropOpeningBreak() = 0;
    // A sink that makes the listing's text from the block itself takes the block here and
    // answers true; it is then told after each byte how many are written, and appended nothing.
    virtual bool TakeBlock(std::string_view /*hexText*/, std::uint64_t /*startAddress*/,
                           int /*addressDigits*/) {
        return false;
    }
    virtual void Written(std::int64_t /*bytes*/) {}
};

// How long a listing of `byteCount` bytes is while it is written, its opening break included.
struct ListingExtent {
    std::size_t characters;
    std::size_t lines;
};
[[nodiscard]] ListingExtent ListingExtentOf(
    std::int32_t byteCount,
    ProcessOperation::AddressDigits digits = ProcessOperation::AddressDigits::Eight);

enum class ListingEnd { Completed, Cancelled };

// Writes `byteCount` bytes of `hexText` (two characters a byte) as lines from `startAddress`
// on, each headed by the last `digits` hex digits of its address. After each byte it calls
// `afterByte`, which returns true to stop there; a stopped listing keeps its opening line
// break. With 8 digits, addresses past FFFFFFF0 go on from 00000000.
ListingEnd WriteListing(
    ListingSink& sink, std::uint64_t startAddress, std::string_view hexText, std::int32_t byteCount,
    const std::function<bool()>& afterByte,
    ProcessOperation::AddressDigits digits = ProcessOperation::AddressDigits::Eight);

// The asks after the bytes of a listing, of which only some can stop it: `runLength()` tells how
// many bytes, at least one, may be written now before the next ask that can; `afterRun(n)`
// stands for the asks after each byte of a run of n, and returns true to stop after its last.
struct WritingPace {
    std::function<std::int64_t()> runLength;
    std::function<bool(std::int64_t bytes)> afterRun;
};

// The same, a sink that makes the text from the block told the count once a run.
ListingEnd WriteListing(
    ListingSink& sink, std::uint64_t startAddress, std::string_view hexText, std::int32_t byteCount,
    const WritingPace& pace,
    ProcessOperation::AddressDigits digits = ProcessOperation::AddressDigits::Eight);

}  // namespace view
