// The response-time bins of report.html: they hold every value, begin at the fastest answer and end
// with the slowest, and fit the spread whatever its scale.
#include "regress/LatencyHistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using Tessel::Vela::Regress::LatencyHistogram;

bool IsNice(double width) {
    const double power = std::pow(10.0, std::floor(std::log10(width)));
    const double step = width / power;
    // One named array: begin and end of two separate brace lists point into two different arrays.
    static constexpr double steps[] = {1.0, 2.0, 2.5, 5.0, 10.0};
    return std::any_of(std::begin(steps), std::end(steps), [&](double s) { return std::abs(step - s) < 1e-9; });
}

TEST(LatencyHistogramTest, BinsHoldEveryValueFromTheFastestToTheSlowestAndFitTheSpread) {
    struct Case {
        const char* what;
        std::vector<double> ms;
    };
    const Case cases[] = {
        {"a tight cluster well away from 0", {150.1, 150.9, 151.4, 152.2, 153.0, 154.6, 155.3}},
        {"two frame-like values", {16.7, 33.4, 16.7, 33.4}},
        {"a body with a tail", {40, 41, 42, 42, 43, 44, 45, 46, 47, 48, 250}},
        {"microseconds apart", {5.001, 5.002, 5.004, 5.003}},
        {"one answer", {212.5}},
        {"all the same", {80, 80, 80}},
    };
    for (const Case& c : cases) {
        const LatencyHistogram h = LatencyHistogram::Of(c.ms);
        const double low = *std::min_element(c.ms.begin(), c.ms.end());
        const double high = *std::max_element(c.ms.begin(), c.ms.end());
        ASSERT_FALSE(h.counts.empty()) << c.what;
        EXPECT_EQ(std::accumulate(h.counts.begin(), h.counts.end(), std::size_t{0}), c.ms.size()) << c.what;
        EXPECT_LE(h.counts.size(), LatencyHistogram::MaxBins) << c.what;
        EXPECT_GE(h.width, LatencyHistogram::MinWidth) << c.what;
        EXPECT_TRUE(IsNice(h.width)) << c.what << ": " << h.width;
        EXPECT_LE(h.start, low) << c.what;
        EXPECT_GT(h.start + h.width, low) << c.what << ": an empty bin before the fastest answer";
        EXPECT_GT(h.start + h.width * static_cast<double>(h.counts.size()), high) << c.what;
        EXPECT_GT(h.counts.front(), 0u) << c.what;
        EXPECT_GT(h.counts.back(), 0u) << c.what;
        if (high - low > LatencyHistogram::MinWidth * LatencyHistogram::MinBins) {
            EXPECT_GE(h.counts.size(), LatencyHistogram::MinBins) << c.what << ": width " << h.width;
        }
    }
}

TEST(LatencyHistogramTest, ATightClusterGetsMillisecondBinsAndNoValuesMeanNoBins) {
    const LatencyHistogram h = LatencyHistogram::Of({150.1, 150.9, 151.4, 152.2, 153.0, 154.6, 155.3});
    EXPECT_LE(h.width, 1.0);
    EXPECT_GE(h.start, 150.0);
    EXPECT_TRUE(LatencyHistogram::Of({}).counts.empty());
}

}  // namespace
