/*
 * Pins the generator's arithmetic: how a 64-bit seed becomes a state, when next advances that
 * state, and which states follow. The expected numbers are exact, so a change to the seeding or
 * the multiplier shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "util/core/lcg.hpp"

using tarvello::app::Lcg;

TEST(Lcg, SeedsMapIntoTheGeneratorsRange) {
    struct Case {
        std::int64_t seed;
        std::int64_t state;
    };
    // The expected state is the seed's remainder by 2147483646, made positive, plus 1: 5 and -5
    // both give 6, and 2147483647 leaves 1 and gives 2. For the smallest int64 the remainder is
    // taken before the sign is turned, since negating the seed itself would overflow.
    const Case cases[] = {
        {0, 1},
        {5, 6},
        {-5, 6},
        // 2^31 - 2 used to give the state M, whose successor is 0 for ever.
        {2'147'483'646, 1},
        {2'147'483'647, 2},
        {std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min() % 2'147'483'646 * -1 + 1},
        {std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max() % 2'147'483'646 + 1},
    };
    for (const Case& c : cases) {
        Lcg lcg(c.seed);
        EXPECT_EQ(lcg.state(), c.state) << c.seed;
        EXPECT_GE(lcg.state(), 1);
        EXPECT_LT(lcg.state(), Lcg::kModulus);
    }
}

TEST(Lcg, NeverReachesZeroFromAnyEdgeSeed) {
    // The first seed wraps round to state 1, while 2147483645 lands on 2147483646, the highest
    // state allowed.
    for (std::int64_t seed : {std::int64_t{2'147'483'646}, std::int64_t{2'147'483'645},
                              std::int64_t{-2'147'483'646}, std::numeric_limits<std::int64_t>::min()}) {
        Lcg lcg(seed);
        bool varied = false;
        int first = lcg.next(1000);
        for (int i = 0; i < 1000; ++i) {
            ASSERT_NE(lcg.state(), 0) << seed;
            // A non-zero state could still be stuck, so at least one draw must also differ from
            // the first.
            if (lcg.next(1000) != first) varied = true;
        }
        EXPECT_TRUE(varied) << seed;
    }
}

TEST(Lcg, SmallBoundsDoNotAdvance) {
    Lcg probe(7);
    Lcg fresh(7);
    EXPECT_EQ(probe.next(1), 0);
    EXPECT_EQ(probe.next(0), 0);
    EXPECT_EQ(probe.next(-3), 0);
    // Equal draws show that the three calls above left probe's state where fresh still has it.
    EXPECT_EQ(probe.next(10), fresh.next(10));
}

TEST(Lcg, FollowsTheMinimalStandardSequence) {
    Lcg lcg(0);  // state 1
    // 2 is the smallest bound that advances the state; the drawn value itself does not matter
    // here.
    lcg.next(2);
    EXPECT_EQ(lcg.state(), 48'271);
    lcg.next(2);
    // The square is 2330089441, too large for a 32-bit int, hence the LL; the remainder is
    // 182605794.
    EXPECT_EQ(lcg.state(), 48'271LL * 48'271 % 2'147'483'647);
    // Park and Miller's check value: 10,000 steps from state 1.
    Lcg check(0);
    for (int i = 0; i < 10'000; ++i) check.next(2);
    EXPECT_EQ(check.state(), 399'268'537);
}
