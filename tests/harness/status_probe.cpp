// A test program for the harness's own checks: its one test passes, or ends the program at once
// with status 0 as the windows do; with --then-fail its main returns 3 after its tests passed.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

TEST(Probe, Passes) {
    SUCCEED();
}

TEST(Probe, EndsTheProgramAtOnce) {
    std::fflush(nullptr);
    std::_Exit(0);
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    return argc > 1 && std::string_view(argv[1]) == "--then-fail" ? 3 : status;
}
