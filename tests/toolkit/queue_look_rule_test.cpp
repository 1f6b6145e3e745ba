// When the event queue is looked at during a dump: at most once an interval, about once an
// interval while the asks go on, and without a clock read for most asks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "queue_look_rule.h"

namespace {

using namespace std::chrono_literals;

// A clock that moves only when the test moves it, and counts how often it is read.
struct TestClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<TestClock>;
    static constexpr bool is_steady = true;

    static time_point now() {
        ++reads;
        return time;
    }
    static inline time_point time{1h};
    static inline std::int64_t reads = 0;
};

constexpr std::chrono::nanoseconds kInterval = 1ms;

struct Asked {
    std::vector<TestClock::time_point> looks;
    std::int64_t asks = 0;
    std::int64_t reads = 0;
};

// Asks `asks` times, each ask taking `perAsk`, and each look `perLook` besides.
Asked Ask(toolkit::QueueLookRule<TestClock>& rule, std::int64_t asks,
          std::chrono::nanoseconds perAsk, std::chrono::nanoseconds perLook = 0ns) {
    Asked run;
    const std::int64_t readsBefore = TestClock::reads;
    for (std::int64_t i = 0; i < asks; ++i) {
        TestClock::time += perAsk;
        if (rule.Due()) {
            run.looks.push_back(TestClock::time);
            TestClock::time += perLook;
            rule.Looked();
        }
    }
    run.asks = asks;
    run.reads = TestClock::reads - readsBefore;
    return run;
}

TEST(QueueLookRule, LooksAboutOnceAnIntervalAndNeverSooner) {
    struct Case {
        const char* what;
        std::chrono::nanoseconds perAsk;
        std::chrono::nanoseconds perLook;
    };
    const Case cases[] = {
        {"asks of 50 ns, as a dump on Qt", 50ns, 0ns},
        {"asks of 500 ns, as a dump under Wine", 500ns, 120us},
        {"asks of 3 us", 3us, 1us},
        {"asks slower than the interval", 1500us, 0ns},
    };
    for (const Case& c : cases) {
        toolkit::QueueLookRule<TestClock> rule(kInterval);
        const std::int64_t asks = 200ms / c.perAsk;
        const Asked run = Ask(rule, asks, c.perAsk, c.perLook);
        ASSERT_GE(run.looks.size(), 2u) << c.what;
        for (std::size_t i = 1; i < run.looks.size(); ++i) {
            const auto apart = run.looks[i] - run.looks[i - 1];
            EXPECT_GE(apart, kInterval) << c.what << ", look " << i;
            // A look may come late by the asks between two clock reads, an eighth of the
            // interval, or by one ask where asks take longer.
            EXPECT_LE(apart, kInterval + c.perLook + std::max(kInterval / 4, 2 * c.perAsk))
                << c.what << ", look " << i;
        }
    }
}

TEST(QueueLookRule, ReadsTheClockForFewAsksOnly) {
    struct Case {
        const char* what;
        std::chrono::nanoseconds perAsk;
        std::int64_t asksPerRead;  // at least
    };
    const Case cases[] = {
        {"asks of 50 ns", 50ns, 1000},
        {"asks of 500 ns", 500ns, 100},
        {"asks of 10 us", 10us, 5},
    };
    for (const Case& c : cases) {
        toolkit::QueueLookRule<TestClock> rule(kInterval);
        static_cast<void>(Ask(rule, 20ms / c.perAsk, c.perAsk));  // the stride settles
        const Asked run = Ask(rule, 200ms / c.perAsk, c.perAsk);
        EXPECT_GE(run.asks / run.reads, c.asksPerRead)
            << c.what << ": " << run.reads << " reads for " << run.asks << " asks";
    }
}

// After a pause, as between two dumps, the first look comes at once; asks that become a few
// times slower, as a listing that grows, keep the looks near the interval.
TEST(QueueLookRule, FollowsARateThatChanges) {
    toolkit::QueueLookRule<TestClock> rule(kInterval);
    static_cast<void>(Ask(rule, 1'000'000, 50ns));
    TestClock::time += 10s;
    const Asked afterPause = Ask(rule, 100'000, 50ns);
    ASSERT_FALSE(afterPause.looks.empty());
    EXPECT_LE(afterPause.looks.front() - (TestClock::time - 100'000 * 50ns), kInterval / 8);

    const Asked slower = Ask(rule, 1'000'000, 200ns);
    ASSERT_GE(slower.looks.size(), 2u);
    for (std::size_t i = 1; i < slower.looks.size(); ++i) {
        EXPECT_LE(slower.looks[i] - slower.looks[i - 1], 2 * kInterval) << "look " << i;
    }
}

}  // namespace
