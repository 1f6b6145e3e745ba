// When the event queue is looked at during a dump: at most once an interval, about once an
// interval while the asks go on, and without a clock read for most asks.

#include <gtest/gtest.h>

#include <algorithm>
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

// Asks in runs, each taking `perAsk`: every other run as many at once as come up to the next
// clock read, the others 7 or fewer.
Asked AskTogether(toolkit::QueueLookRule<TestClock>& rule, std::int64_t asks,
                  std::chrono::nanoseconds perAsk, std::chrono::nanoseconds perLook) {
    Asked run;
    const std::int64_t readsBefore = TestClock::reads;
    bool whole = false;
    for (std::int64_t left = asks; left > 0;) {
        whole = !whole;
        const std::int64_t together =
            std::min({left, rule.AsksToClock(), whole ? left : std::int64_t{7}});
        TestClock::time += together * perAsk;
        left -= together;
        if (rule.Due(together)) {
            run.looks.push_back(TestClock::time);
            TestClock::time += perLook;
            rule.Looked();
        }
    }
    run.asks = asks;
    run.reads = TestClock::reads - readsBefore;
    return run;
}

// Asks made together up to the next clock read are the asks made one by one: the same looks at
// the same times, and the clock read as often.
TEST(QueueLookRule, AsksMadeTogetherUpToTheClockReadAreAsksMadeOneByOne) {
    for (const std::chrono::nanoseconds perAsk :
         {2ns, 50ns, 500ns, std::chrono::nanoseconds{3us}}) {
        const std::int64_t asks = 100ms / perAsk;
        toolkit::QueueLookRule<TestClock> single(kInterval);
        const auto singleStart = TestClock::time;
        const Asked oneByOne = Ask(single, asks, perAsk, 20us);
        toolkit::QueueLookRule<TestClock> runs(kInterval);
        const auto runsStart = TestClock::time;
        const Asked together = AskTogether(runs, asks, perAsk, 20us);

        ASSERT_EQ(together.looks.size(), oneByOne.looks.size()) << perAsk.count() << " ns an ask";
        for (std::size_t i = 0; i < together.looks.size(); ++i) {
            EXPECT_EQ(together.looks[i] - runsStart, oneByOne.looks[i] - singleStart)
                << perAsk.count() << " ns an ask, look " << i;
        }
        EXPECT_EQ(together.reads, oneByOne.reads) << perAsk.count() << " ns an ask";
    }
}

// A restart, as a dump makes when it begins, has the next ask read the clock: after a pause it
// looks at once, and within the interval of the last look it still does not.
TEST(QueueLookRule, AfterARestartTheNextAskReadsTheClock) {
    for (const bool restarted : {false, true}) {
        toolkit::QueueLookRule<TestClock> rule(kInterval);
        static_cast<void>(Ask(rule, 1'000'000, 50ns));
        ASSERT_GT(rule.AsksToClock(), 1);
        TestClock::time += 10ms;
        if (restarted) {
            rule.Restart();
        }
        EXPECT_EQ(rule.AsksToClock() == 1, restarted);
        const std::int64_t readsBefore = TestClock::reads;
        const bool due = rule.Due();
        EXPECT_EQ(due, restarted);
        EXPECT_EQ(TestClock::reads - readsBefore, restarted ? 1 : 0);
        if (due) {
            rule.Looked();
            TestClock::time += 10us;
            rule.Restart();
            EXPECT_FALSE(rule.Due()) << "a look within the interval of the last";
        }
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
