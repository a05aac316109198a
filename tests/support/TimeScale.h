// How much slower than the optimised build this test build runs. Sanitizer builds are unoptimised and
// instrumented (several times slower), so real-time work in end-to-end tests needs longer wall-clock
// limits or longer recordings there; the optimised build keeps its short ones.
#pragma once

#ifndef VELA_TEST_TIME_SCALE
#define VELA_TEST_TIME_SCALE 1
#endif

namespace Tessel::Testing {

inline constexpr double TimeScale = VELA_TEST_TIME_SCALE;

// A wall-clock limit of `seconds` on the optimised build, scaled for this build.
constexpr double WallClockLimit(double seconds) { return seconds * TimeScale; }

}  // namespace Tessel::Testing
