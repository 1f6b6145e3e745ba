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

// A window its program gives another size where it stands, on a screen of 1024 x 768 whose
// task bar takes the bottom 40 pixels.
TEST(ResizedWithin, AWindowThatGrowsPastTheWorkAreaMovesBackIntoItByWhatItNeeds) {
    constexpr ScreenRect kWork{0, 0, 1024, 728};
    struct Case {
        const char* what;
        ScreenRect window;
        int width;
        int height;
        ScreenRect workArea;
        ScreenRect expected;
    };
    const Case cases[] = {
        {"fits", {100, 50, 680, 580}, 720, 600, kWork, {100, 50, 720, 600}},
        {"fits to the pixel", {300, 100, 680, 580}, 724, 628, kWork, {300, 100, 724, 628}},
        {"passes the right edge", {330, 50, 680, 580}, 720, 580, kWork, {304, 50, 720, 580}},
        {"passes the bottom edge", {100, 120, 680, 580}, 680, 640, kWork, {100, 88, 680, 640}},
        {"passes both", {330, 120, 680, 580}, 720, 640, kWork, {304, 88, 720, 640}},
        {"wider and taller than the work area",
         {200, 100, 680, 580},
         1100,
         800,
         kWork,
         {0, 0, 1100, 800}},
        // Partly outside before, it keeps its far edge where it was.
        {"already out on the right", {400, 50, 680, 580}, 720, 580, kWork, {360, 50, 720, 580}},
        {"already out at the bottom", {100, 200, 680, 580}, 680, 600, kWork, {100, 180, 680, 600}},
        // Out on the left or at the top, it is not pulled in, nor taken further out.
        {"already out on the left", {-50, 50, 680, 580}, 1100, 580, kWork, {-50, 50, 1100, 580}},
        {"already out at the top", {100, -30, 680, 580}, 680, 800, kWork, {100, -30, 680, 800}},
        {"shrinks where it is outside",
         {400, 200, 720, 640},
         680,
         580,
         kWork,
         {400, 200, 680, 580}},
        // Narrower while taller: only the height counts.
        {"shrinks one way, grows the other",
         {400, 120, 720, 580},
         680,
         640,
         kWork,
         {400, 88, 680, 640}},
        {"the same size", {400, 200, 680, 580}, 680, 580, kWork, {400, 200, 680, 580}},
        // A screen to the left of the main one, at negative coordinates.
        {"a second screen",
         {-700, 0, 680, 580},
         720,
         580,
         {-1920, 0, 1920, 1040},
         {-720, 0, 720, 580}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toolkit::ResizedWithin(c.window, c.width, c.height, c.workArea), c.expected)
            << c.what;
    }
}

TEST(PlaceBeside, OverlapIsTheAreaShared) {
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {5, 5, 10, 10}), 25);
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {10, 0, 10, 10}), 0);
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {20, 20, 10, 10}), 0);
    EXPECT_EQ(toolkit::Overlap({0, 0, 10, 10}, {2, 2, 3, 3}), 9);
}

}  // namespace
