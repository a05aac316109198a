#include "localize/Quantile.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tessel::Vela::Validation {
namespace {

struct QuantileCase {
    std::vector<double> sorted;
    double fraction;
    double expected;
};

TEST(QuantileTest, InterpolatesLinearlyBetweenTheTwoNearestRanks) {
    const QuantileCase cases[] = {
        {{7}, 0.5, 7},                                // one value is every quantile
        {{1, 3}, 0.5, 2},                             // an even count: between the middle two
        {{1, 2, 10}, 0.5, 2},                         // an odd count: the middle value itself
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.9, 9.1},  // rank 8.1: a tenth of the way to the last
        {{0, 100}, 0.25, 25},
        {{-4, -2, 0, 2}, 0.0, -4},
        {{-4, -2, 0, 2}, 1.0, 2},
    };
    for (const QuantileCase& c : cases) {
        EXPECT_DOUBLE_EQ(QuantileOfSorted(c.sorted, c.fraction), c.expected)
            << c.sorted.size() << " values, fraction " << c.fraction;
    }
}

TEST(QuantileTest, TheMedianNeedsNoSortedInputAndAveragesTheMiddleTwoOfAnEvenCount) {
    EXPECT_DOUBLE_EQ(Median({3}), 3);
    EXPECT_DOUBLE_EQ(Median({9, 1, 5}), 5);
    EXPECT_DOUBLE_EQ(Median({8, 2, 6, 4}), 5);
    EXPECT_DOUBLE_EQ(Median({0.25, -1, 0.75, 100}), 0.5);
}

}  // namespace
}  // namespace Tessel::Vela::Validation
