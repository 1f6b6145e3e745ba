#include "cut_to_whole_characters.h"

#include "utf8.h"

namespace kernel {

std::string_view CutToWholeCharacters(std::string_view text, std::size_t limit) {
    const std::string_view cut = text.substr(0, limit);
    // The last character begins at most three bytes before the end.
    for (std::size_t lead = cut.size(); lead > 0 && cut.size() - lead < 4;) {
        --lead;
        const auto byte = static_cast<unsigned char>(cut[lead]);
        if (!utf8::IsContinuation(byte)) {
            return utf8::SequenceLength(byte) > cut.size() - lead ? cut.substr(0, lead) : cut;
        }
    }
    return cut;
}

}  // namespace kernel
