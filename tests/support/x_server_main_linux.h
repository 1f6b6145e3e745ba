#pragma once

#include <gtest/gtest.h>

#include "x_server_linux.h"

namespace testsupport {

// A test program's main whose tests run on an X server of their own, Qt shown on it: `run` sets
// up what else the tests need and runs them. Listing the tests starts no server.
template <typename Run>
int RunOnOwnXServer(int argc, char** argv, Run run) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const XServer server;
    if (!ShowQtOn(server)) {
        return 1;
    }
    return run(argc, argv);
}

}  // namespace testsupport
