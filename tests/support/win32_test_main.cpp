// Runs GoogleTest with the Win32 toolkit set up, as main() sets it up for the program.

#include <gtest/gtest.h>

#include "program.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    toolkit::Application application(argv[0]);
    return RUN_ALL_TESTS();
}
