/*
 * Pins the exact output of crt::srand and crt::rand, which share one state, so each test seeds
 * before it draws.
 */
#include <gtest/gtest.h>

#include "platform/Random.h"

namespace {

// Expected values follow from state = state * 214013 + 2531011 (mod 2^32), result = bits 16..30.
TEST(Random, SequencesAfterSeedingMatchTheReferenceGenerator) {
    struct Case {
        uint32_t seed;
        int first[5];
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {123, {440, 19053, 23075, 13104, 32363}},
    };
    for (const Case& c : cases) {
        crt::srand(c.seed);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(crt::rand(), c.first[i]) << "seed " << c.seed << " draw " << i;
    }
}

TEST(Random, StateWrapsInThirtyTwoBitsAndResultStaysInRange) {
    // The product wraps: 0xFFFFFFFF is -1 modulo 2^32, so the state becomes 2531011 - 214013 =
    // 2316998, and 2316998 / 65536 gives 35.
    crt::srand(0xFFFFFFFFu);
    EXPECT_EQ(crt::rand(), 35);

    crt::srand(1);
    int value = 0;
    for (int i = 0; i < 100000; ++i) {
        value = crt::rand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, crt::RandMax);
    }
    // The 100000th draw depends on each state before it.
    EXPECT_EQ(value, 1629);
}

TEST(Random, ReseedingRepeatsTheSequence) {
    crt::srand(77);
    int a[8];
    for (int& v : a) v = crt::rand();
    crt::srand(77);
    for (int v : a) EXPECT_EQ(crt::rand(), v);
}

}  // namespace
