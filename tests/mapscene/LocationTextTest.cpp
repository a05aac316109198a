// The "LAT,LON[,ALT]" text of the command line, for both of its callers.
#include "mapscene/LocationText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Tessel::MapScene {
namespace {

struct Case {
    std::string text;
    AltitudeIs altitude;
    std::optional<Location> expected;
};

TEST(LocationTextTest, ReadsTwoOrThreeNumbersInRangeAndNothingElse) {
    const Case cases[] = {
        {"31.2304,121.4737,4.5", AltitudeIs::Required, Location{31.2304, 121.4737, 4.5}},
        {"31.2304,121.4737,4.5", AltitudeIs::Optional, Location{31.2304, 121.4737, 4.5}},
        {"31.2304,121.4737", AltitudeIs::Optional, Location{31.2304, 121.4737, 0}},
        {"31.2304,121.4737", AltitudeIs::Required, std::nullopt},
        {"-90,180,-12", AltitudeIs::Required, Location{-90, 180, -12}},
        {"90.5,0,0", AltitudeIs::Required, std::nullopt},
        {"0,-180.5", AltitudeIs::Optional, std::nullopt},
        {"1,2,3,4", AltitudeIs::Optional, std::nullopt},
        {"1,2,", AltitudeIs::Optional, std::nullopt},
        {"1,,2", AltitudeIs::Optional, std::nullopt},
        {"1, 2", AltitudeIs::Optional, std::nullopt},
        {"+1,2", AltitudeIs::Optional, std::nullopt},
        {"1,2,inf", AltitudeIs::Required, std::nullopt},
        {"nan,2", AltitudeIs::Optional, std::nullopt},
        {"1;2", AltitudeIs::Optional, std::nullopt},
        {"", AltitudeIs::Optional, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLocationText(c.text, c.altitude), c.expected) << c.text;
}

TEST(LocationTextTest, KeepsThePrecisionOfWhatWasTyped) {
    // A float would move this longitude by about a metre.
    const auto location = ParseLocationText("31.230412345,121.473712345", AltitudeIs::Optional);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->longitude, 121.473712345);
}

}  // namespace
}  // namespace Tessel::MapScene
