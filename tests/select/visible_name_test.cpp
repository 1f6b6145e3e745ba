// How a process name is shown in the list.

#include <gtest/gtest.h>

#include <string>

#include "visible_name.h"

namespace {

// Passes names through VisibleName and compares the text that comes back. Characters that are
// invisible or change the reading order come out as a backslash, u and their hex code, with at
// least four digits and five for U+E0001. Other characters, and bytes that do not form valid
// UTF-8, come out unchanged.
TEST(VisibleName, WritesOutWhatWouldHideOrReorderAndKeepsTheRest) {
    struct Case {
        const char* what;
        std::string name;
        std::string shown;
    };
    // The C0 row gives its length, 7, because a string built from the literal alone would stop at
    // the zero byte after "a". The over-long row holds zero encoded in two and three bytes, which
    // UTF-8 forbids, so it is kept as raw bytes and not written as a code.
    const Case cases[] = {
        {"plain", "VIEW.EXE", "VIEW.EXE"},
        {"empty", "", ""},
        {"Japanese, full and half width", "nzqA日本語ﾃｽﾄ", "nzqA日本語ﾃｽﾄ"},
        {"a backslash stays", "a\\u202E", "a\\u202E"},
        {"outside the BMP, shown", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        {"right-to-left override", "nzq8\u202Eabc", "nzq8\\u202Eabc"},
        {"all bidi embeddings and isolates",
         "\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069\u061C\u200E\u200F",
         "\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068\\u2069\\u061C\\u200E\\u200F"},
        {"C0 controls", std::string("a\0b\x01\t\n\x1F", 7),
         "a\\u0000b\\u0001\\u0009\\u000A\\u001F"},
        {"DEL and C1 controls", "\x7F\u0080\u0085\u009F", "\\u007F\\u0080\\u0085\\u009F"},
        {"invisible format characters", "\u00AD\u200B\u200C\u200D\u2060\u2064\uFEFF",
         "\\u00AD\\u200B\\u200C\\u200D\\u2060\\u2064\\uFEFF"},
        {"line and paragraph separators", "\u2028\u2029", "\\u2028\\u2029"},
        {"blank fillers", "\u3164\uFFA0", "\\u3164\\uFFA0"},
        {"beyond the BMP, more digits", "\U000E0001x\U000E007F", "\\uE0001x\\uE007F"},
        {"neighbours of the ranges stay", "\u200A\u2010\u2065\u2070\uFEFE",
         "\u200A\u2010\\u2065\u2070\uFEFE"},
        {"bytes that are not UTF-8 stay", "a\xFF\xE2\x80", "a\xFF\xE2\x80"},
        {"an over-long form is no character", "\xC0\x80\xE0\x80\x80", "\xC0\x80\xE0\x80\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selection::VisibleName(c.name), c.shown) << c.what;
    }
}

}  // namespace
