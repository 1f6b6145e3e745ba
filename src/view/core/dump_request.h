#pragma once

// The test of what the user entered for the next dump, with no window and no side effects.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace view {

inline constexpr std::uint32_t kLowestAddress = 0x00400000;
inline constexpr std::uint32_t kHighestAddress = 0x7FFFFBF0;
inline constexpr std::int32_t kByteCountStep = 1024;

struct DumpRequest {
    std::string addressText;
    std::int32_t byteCount;
};

enum class RequestBox { Address, Bytes };

struct DumpRejection {
    std::string_view message;  // UTF-8
    std::string_view title;
    RequestBox focus;
};

// Five tests in a fixed order; the first that fails decides. Texts that no filter would have
// let through (pasted ones) fail the range test of their box.
[[nodiscard]] std::variant<DumpRequest, DumpRejection> CheckDumpRequest(
    std::string_view addressText, std::string_view byteCountText);

}  // namespace view
