#include "dump_request.h"

#include <charconv>
#include <optional>
#include <string_view>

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

// The full-width form of an upper-case hex number of at least 8 digits.
[[nodiscard]] std::string FullWidthHex(std::uint64_t value) {
    // U+FF10 to U+FF19 and U+FF21 to U+FF26, three bytes each in UTF-8.
    constexpr std::string_view kDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７",
                                            "８", "９", "Ａ", "Ｂ", "Ｃ", "Ｄ", "Ｅ", "Ｆ"};
    int places = 8;
    while (places < 16 && (value >> (4 * places)) != 0) {
        ++places;
    }
    std::string text;
    for (int place = places - 1; place >= 0; --place) {
        text.append(kDigits[(value >> (4 * place)) & 0x0F]);
    }
    return text;
}

}  // namespace

AddressRange WideRange(std::uint64_t userEnd) {
    // The last start whose block ends in user space, its last digit 0 like every start.
    const std::uint64_t highest = (userEnd - kByteCountStep) & ~std::uint64_t{0x0F};
    return AddressRange{.lowest = kLowestAddress,
                        .highest = highest,
                        .digits = ProcessOperation::AddressDigits::Twelve};
}

std::string AddressLabelText(const AddressRange& range) {
    // Four more digits would push the range's end out of the label: the hint is shortened
    // instead, so that the upper limit is never cut.
    const std::string_view hint = range.digits == ProcessOperation::AddressDigits::Eight
                                      ? "（１６進数で入力）"
                                      : "（１６進）";
    return "読み込み元のアドレス" + std::string(hint) + "（" + FullWidthHex(range.lowest) + "～" +
           FullWidthHex(range.highest) + "）";
}

std::variant<DumpRequest, DumpRejection> CheckDumpRequest(std::string_view addressText,
                                                          std::string_view byteCountText,
                                                          const AddressRange& range) {
    if (addressText.empty()) {
        return kAddressEmpty;
    }
    if (byteCountText.empty()) {
        return kByteCountEmpty;
    }
    if (addressText.back() != '0') {
        return kLastDigitNotZero;
    }
    // Eight digits from 8 on, negative as a signed 32-bit number, lie above the narrow range as
    // unsigned ones: the answer is the same.
    const auto address = ProcessOperation::ParseHexAddress(addressText, range.digits);
    if (!address || *address < range.lowest || *address > range.highest) {
        return kAddressOutOfRange;
    }
    const auto count = ParseByteCount(byteCountText);
    if (!count || *count % kByteCountStep != 0) {
        return kByteCountWrong;
    }
    return DumpRequest{std::string(addressText), *count};
}

}  // namespace view
