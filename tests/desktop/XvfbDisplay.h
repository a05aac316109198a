// A private X display for window tests: starts Xvfb on a free display number (Xvfb picks it and
// reports it through -displayfd) and stops it when the process ends. Tests that need a window call
// XvfbDisplay::Shared() and skip (GTEST_SKIP) when it reports no display.
#pragma once

#include <optional>
#include <string>

namespace Tessel::Testing {

class XvfbDisplay {
public:
    // The display of this test process (":N"), started on first use and exported as DISPLAY; nullopt
    // when Xvfb is not installed or does not start (reason()).
    static const std::optional<std::string>& Shared();
    static const std::string& reason();
};

}  // namespace Tessel::Testing

// Skips the test with a clear message when no X display can be had.
#define VELA_REQUIRE_DISPLAY()                                                                             \
    do {                                                                                                   \
        if (!::Tessel::Testing::XvfbDisplay::Shared())                                                     \
            GTEST_SKIP() << "no X display for window tests: " << ::Tessel::Testing::XvfbDisplay::reason(); \
    } while (false)
