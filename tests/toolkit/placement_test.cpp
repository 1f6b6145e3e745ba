// Where a tool window goes beside the window it serves, on screens of several sizes.

#include <gtest/gtest.h>

#include <vector>

#include "placement.h"

namespace {

using toolkit::ScreenRect;

// A dump window of 680 x 580 with its listing box and, below it, the boxes and buttons of a
// request, and a map of 850 x 510.
constexpr ScreenRect kMap{0, 0, 850, 510};

[[nodiscard]] ScreenRect Main(int left, int top) {
    return {left, top, 680, 580};
}
[[nodiscard]] ScreenRect ListingIn(const ScreenRect& main) {
    return {main.left + 20, main.top + 86, 633, 337};
}
[[nodiscard]] std::vector<ScreenRect> RequestIn(const ScreenRect& main) {
    return {{main.left + 20, main.top + 438, 500, 137},
            {main.left + 530, main.top + 438, 145, 137}};
}

TEST(PlaceBeside, TakesTheFirstSideWithRoomElseLeavesInSightAsMuchOfTheRequestAsItCan) {
    struct Case {
        const char* what;
        ScreenRect main;
        ScreenRect workArea;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"room on the right", Main(26, 26), {0, 0, 1920, 1040}, {706, 26, 850, 510}},
        {"only on the left", Main(1200, 100), {0, 0, 1920, 1040}, {350, 100, 850, 510}},
        {"only below", Main(0, 0), {0, 0, 1280, 1100}, {0, 580, 850, 510}},
        {"only above", Main(0, 560), {0, 0, 1280, 1140}, {0, 50, 850, 510}},
        // No side has room: in the screen's top right corner the map leaves the most of the
        // request in sight, where below, pushed up, it would cover the whole request.
        {"no room, 1024 x 768", Main(0, 0), {0, 0, 1024, 768}, {174, 0, 850, 510}},
        // Lower on that screen, the screen's top left corner leaves all of the request in sight.
        {"no room, lower", Main(200, 150), {0, 0, 1024, 768}, {0, 0, 850, 510}},
        // A shorter map in the top right corner covers only the listing's upper part.
        {"no room, the map shorter", Main(100, 100), {0, 0, 1100, 900}, {250, 0, 850, 400}},
        // A screen to the left of the main one, at negative coordinates.
        {"a second screen", Main(-1900, 0), {-1920, 0, 1920, 1080}, {-1220, 0, 850, 510}},
        // Larger than the screen: its top left corner stays on it.
        {"a small screen", Main(0, 0), {0, 0, 800, 480}, {0, 0, 850, 510}},
    };
    for (const Case& c : cases) {
        const ScreenRect map{0, 0, c.expected.width, c.expected.height};
        EXPECT_EQ(
            toolkit::PlaceBeside(map, c.main, RequestIn(c.main), ListingIn(c.main), c.workArea),
            c.expected)
            << c.what;
    }
}

TEST(PlaceBeside, OfPlacesClearOfTheListingTakesTheOneThatCoversLeastOfTheWindow) {
    // No room on the right: pushed in, that place keeps clear of the listing but covers the
    // window's right edge, while the place below covers none of it.
    const ScreenRect main{0, 0, 680, 580};
    const ScreenRect listing{20, 86, 480, 214};
    const ScreenRect workArea{0, 0, 1000, 1000};
    EXPECT_EQ(toolkit::PlaceBeside({0, 0, 400, 400}, main, RequestIn(main), listing, workArea),
              (ScreenRect{0, 580, 400, 400}));
}

TEST(PlaceBeside, OverlapIsTheAreaShared) {
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {5, 5, 10, 10}), 25);
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {10, 0, 10, 10}), 0);
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {20, 20, 10, 10}), 0);
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {2, 2, 3, 3}), 9);
}

}  // namespace
