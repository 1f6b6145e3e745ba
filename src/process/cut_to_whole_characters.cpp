#include "cut_to_whole_characters.h"

namespace kernel {

namespace {

[[nodiscard]] bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes a character that begins with `lead` takes; 1 for what begins none.
[[nodiscard]] std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    return 1;
}

}  // namespace

std::string_view CutToWholeCharacters(std::string_view text, std::size_t limit) {
    const std::string_view cut = text.substr(0, limit);
    // The last character begins at most three bytes before the end.
    for (std::size_t lead = cut.size(); lead > 0 && cut.size() - lead < 4;) {
        --lead;
        const auto byte = static_cast<unsigned char>(cut[lead]);
        if (!IsContinuation(byte)) {
            return SequenceLength(byte) > cut.size() - lead ? cut.substr(0, lead) : cut;
        }
    }
    return cut;
}

}  // namespace kernel
