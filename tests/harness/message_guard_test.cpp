// The test programs' guard against message boxes that no test answers.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "program.h"
#include "window.h"

namespace {

TEST(UnansweredMessageGuard, FailsTheTestNamingTheBoxAndClosesIt) {
    toolkit::Window owner{"owner", 3000, 2000};
    owner.Show();
    testing::TestPartResultArray failures;
    {
        // The reporter diverts failures raised on this thread into the array, so the guard's
        // failure is recorded instead of failing this test. It goes out of scope before the checks
        // below, which have to reach the real reporter again.
        const testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        toolkit::ShowMessage(owner, "誰も答えない箱", "不意の箱");
    }
    ASSERT_EQ(failures.size(), 1);
    const std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("\"不意の箱\""), std::string::npos) << message;
    EXPECT_NE(message.find("\"誰も答えない箱\""), std::string::npos) << message;
}

// Here a box the guard took would fail this test itself.
TEST(UnansweredMessageGuard, LeavesTheBoxesToALiveAnswerer) {
    toolkit::Window owner{"owner", 3000, 2000};
    owner.Show();
    // Declared before the first box and alive to the end of the test, it takes both boxes in the
    // order shown, and seen keeps their texts.
    testsupport::MessageAnswerer answerer;
    toolkit::ShowMessage(owner, "答える箱", "待たれた箱");
    toolkit::ShowMessage(owner, "また答える箱", "待たれた箱");
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(answerer.seen[0].text, "答える箱");
    EXPECT_EQ(answerer.seen[1].text, "また答える箱");
}

}  // namespace
