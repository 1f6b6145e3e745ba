#include "dump_request.h"

#include <charconv>
#include <optional>

#include "process_operation.h"

namespace view {

namespace {

constexpr DumpRejection kAddressEmpty{"アドレスの値が入力されていません", "入力エラー",
                                      RequestBox::Address};
constexpr DumpRejection kByteCountEmpty{"バイト数が入力されていません", "入力エラー",
                                        RequestBox::Bytes};
constexpr DumpRejection kLastDigitNotZero{"アドレスの下１桁は「０」にしてください。", "入力エラー",
                                          RequestBox::Address};
constexpr DumpRejection kAddressOutOfRange{"アドレスの範囲が正しくありません", "範囲エラー",
                                           RequestBox::Address};
constexpr DumpRejection kByteCountWrong{"バイト数の値が正しくありません", "範囲エラー",
                                        RequestBox::Bytes};

// Decimal digits with an optional minus sign, within the signed 32-bit range.
[[nodiscard]] std::optional<std::int32_t> ParseByteCount(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::variant<DumpRequest, DumpRejection> CheckDumpRequest(std::string_view addressText,
                                                          std::string_view byteCountText) {
    if (addressText.empty()) {
        return kAddressEmpty;
    }
    if (byteCountText.empty()) {
        return kByteCountEmpty;
    }
    if (addressText.back() != '0') {
        return kLastDigitNotZero;
    }
    // The 32 bits are a signed number: eight digits from 8 on are negative, so below the range.
    const auto bits = ProcessOperation::ParseHexAddress(addressText);
    const auto address = static_cast<std::int32_t>(bits.value_or(0));
    if (!bits || address < static_cast<std::int32_t>(kLowestAddress) ||
        address > static_cast<std::int32_t>(kHighestAddress)) {
        return kAddressOutOfRange;
    }
    const auto count = ParseByteCount(byteCountText);
    if (!count || *count % kByteCountStep != 0) {
        return kByteCountWrong;
    }
    return DumpRequest{std::string(addressText), *count};
}

}  // namespace view
