// How replays side by side share a rate: each starts only in its own slots, the slots of different
// replays never meet, and a replay's own starts are a gap apart.
#include "localize/RequestSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using Tessel::Vela::Validation::RequestShare;
using Tessel::Vela::Validation::RequestSlots;

TEST(RequestSlotsTest, WithoutALimitEveryMomentIsASlot) {
    const RequestSlots slots(0, 0, RequestShare{2, 3});
    EXPECT_FALSE(slots.Limited());
    EXPECT_EQ(slots.NextStart(1234.5678), 1234.5678);
}

TEST(RequestSlotsTest, TheSlotIsTheLongerOfTheRatesAndTheGapsWithTheirMargins) {
    EXPECT_DOUBLE_EQ(RequestSlots(20, 0, {}).SlotSeconds(), 1.0 / (20 * RequestSlots::Headroom));
    EXPECT_DOUBLE_EQ(RequestSlots(20, 0.2, {}).SlotSeconds(), 0.2 * RequestSlots::GapMargin);
    EXPECT_DOUBLE_EQ(RequestSlots(0, 0.2, {}).SlotSeconds(), 0.2 * RequestSlots::GapMargin);
    EXPECT_DOUBLE_EQ(RequestSlots(100, 0.001, {}).SlotSeconds(), 1.0 / (100 * RequestSlots::Headroom));
}

// Eight replays, each starting as soon as its slots allow from scattered moments: every start lies on a
// slot of its own replay, no two starts share a slot, and in any second the group sees at most the
// rate with its headroom.
TEST(RequestSlotsTest, ReplaysSideBySideNeverShareASlotAndStayUnderTheRate) {
    constexpr int Count = 8;
    constexpr double Rate = 20;
    std::set<long long> taken;
    std::vector<double> starts;
    for (int index = 1; index <= Count; ++index) {
        const RequestSlots slots(Rate, 0, RequestShare{index, Count});
        double now = 5000.0 + 0.0137 * index;
        for (int request = 0; request < 40; ++request) {
            const double start = slots.NextStart(now);
            ASSERT_GE(start, now);
            ASSERT_LT(start, now + Count * slots.SlotSeconds() + 1e-9);
            const long long slot = std::llround(start / slots.SlotSeconds());
            EXPECT_NEAR(start, static_cast<double>(slot) * slots.SlotSeconds(), 1e-6);
            EXPECT_EQ(slot % Count, index - 1);
            EXPECT_TRUE(taken.insert(slot).second) << "slot " << slot << " taken twice";
            starts.push_back(start);
            now = start + 0.001 + 0.03 * ((request * 7 + index) % 5);  // the answer, then the recording
        }
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        std::size_t within = 0;
        for (std::size_t j = i; j < starts.size() && starts[j] < starts[i] + 1.0; ++j) ++within;
        EXPECT_LE(within, static_cast<std::size_t>(std::ceil(Rate * RequestSlots::Headroom)));
    }
}

// Alone, a replay keeps its requests a slot apart but need not wait for the grid: a request a slot
// after the last may start at once.
TEST(RequestSlotsTest, AReplayAloneWaitsASlotAfterItsLastRequestAndNoMore) {
    const RequestSlots alone(0, 0.2, RequestShare{1, 1});
    EXPECT_DOUBLE_EQ(alone.NextStart(100.0123), 100.0123);
    EXPECT_DOUBLE_EQ(alone.NextAfter(100.0123), 100.0123 + alone.SlotSeconds());
    const RequestSlots shared(0, 0.2, RequestShare{2, 3});
    const double next = shared.NextAfter(100.0123);
    EXPECT_GE(next, 100.0123 + shared.SlotSeconds());
    EXPECT_EQ(std::llround(next / shared.SlotSeconds()) % 3, 1);
}

TEST(RequestSlotsTest, ASharesTextIsIOfN) {
    const auto share = RequestShare::Parse("3/8");
    ASSERT_TRUE(share);
    EXPECT_EQ(share->index, 3);
    EXPECT_EQ(share->count, 8);
    for (const char* bad : {"", "3", "0/2", "3/2", "1/0", "a/2", "1/2x", "-1/2"}) {
        EXPECT_FALSE(RequestShare::Parse(bad)) << bad;
    }
}

}  // namespace
