// The desk replay's count of replayed answers: each saved answer counts once per pass, though its
// frame may be shown twice (cued at the start, then played from there); a jump back starts again.
#include "framestream/deskreplay/ReplayTimeline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Tessel::Vela::Validation {
namespace {

TEST(ReplayTimelineCountTest, EachAnswerCountsOncePerPassAndAJumpBackStartsAgain) {
    using Replay = std::pair<double, int>;  // frame timestamp, result slot
    const struct {
        std::string what;
        std::vector<Replay> replays;
        std::vector<double> counted;
    } cases[] = {
        {"frames in order", {{1.0, 0}, {1.5, 0}, {2.0, 0}}, {1.0, 1.5, 2.0}},
        {"the cued first frame played again", {{1.0, 0}, {1.0, 0}, {1.5, 0}}, {1.0, 1.5}},
        {"one frame answered in both slots", {{1.0, 0}, {1.0, 1}, {1.5, 1}}, {1.0, 1.0, 1.5}},
        {"both slots' answers shown again", {{1.0, 0}, {1.0, 1}, {1.0, 0}, {1.0, 1}}, {1.0, 1.0}},
        {"a jump back", {{1.0, 0}, {2.0, 0}, {1.5, 0}, {2.0, 0}}, {1.5, 2.0}},
        {"a jump back to the first frame", {{1.0, 0}, {2.0, 0}, {1.0, 0}}, {1.0}},
    };
    for (const auto& c : cases) {
        ReplayTimeline timeline;  // bound to no text: only counts
        for (const auto& [timestamp, set] : c.replays) timeline.Replayed(timestamp, set);
        EXPECT_EQ(timeline.replayed(), c.counted) << c.what;
    }
}

}  // namespace
}  // namespace Tessel::Vela::Validation
