// The cut of a name to a byte limit, between characters.

#include <gtest/gtest.h>

#include <string>

#include "cut_to_whole_characters.h"

namespace {

// Each row gives a text, a byte limit and the text expected back, so the rows can be read without
// knowing how the cut is made.
TEST(CutToWholeCharacters, CutsBetweenCharactersOnly) {
    struct Case {
        const char* what;
        std::string text;
        // Counts bytes, not characters: "a日" is 1 + 3 bytes, so limit 4 keeps it whole while limit
        // 3 leaves "a".
        std::size_t limit;
        std::string cut;
    };
    // A text that already fits is trimmed too: nzqA (4), 日本語 (9) and two bytes of an unfinished
    // character make exactly 15, yet those two go.
    const Case cases[] = {
        {"short enough", "abc", 10, "abc"},
        {"ASCII at the limit", "abcdef", 4, "abcd"},
        {"empty", "", 4, ""},
        {"limit 0", "abc", 0, ""},
        {"ends with a whole 3-byte character", "a日", 4, "a日"},
        {"limit inside a 3-byte character, after its first byte", "a日b", 2, "a"},
        {"limit inside a 3-byte character, after its second byte", "a日b", 3, "a"},
        {"limit inside a 2-byte character", "aé", 2, "a"},
        {"limit inside a 4-byte character", "a\xF0\x9F\x98\x80", 4, "a"},
        {"a whole 4-byte character", "a\xF0\x9F\x98\x80", 5, "a\xF0\x9F\x98\x80"},
        {"a text its own end cut inside a character", "nzqA日本語\xEF\xBE", 15, "nzqA日本語"},
        {"a lone lead byte at the end", "ab\xE3", 10, "ab"},
        {"bytes that are not UTF-8 stay", "a\xFF\xFE", 3, "a\xFF\xFE"},
        {"stray continuation bytes stay", "a\x80\x80\x80\x80", 5, "a\x80\x80\x80\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kernel::CutToWholeCharacters(c.text, c.limit), c.cut) << c.what;
    }
}

}  // namespace
