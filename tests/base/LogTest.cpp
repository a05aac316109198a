#include "base/Log.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace Tessel::Engine {
namespace {

TEST(LogTest, CaptureRecordsLevelAndFormattedText) {
    LogCapture capture;
    Log::Info("loaded {} of {}", 3, "blocks");
    Log::Warning("slow frame: {:.1f} ms", 42.25);
    Log::Error("failed: {}", std::string("no file"));

    const std::vector<LogLine> expected{{LogLevel::Info, "loaded 3 of blocks"},
                                        {LogLevel::Warning, "slow frame: 42.2 ms"},
                                        {LogLevel::Error, "failed: no file"}};
    EXPECT_EQ(capture.lines(), expected);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "no file"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "no file"));
}

TEST(LogTest, CaptureSeesOnlyLinesLoggedWhileAlive) {
    Log::Info("before");
    LogCapture outer;
    {
        LogCapture inner;
        Log::Info("both");
        EXPECT_EQ(inner.lines().size(), 1u);
    }
    Log::Info("outer only");
    ASSERT_EQ(outer.lines().size(), 2u);
    EXPECT_EQ(outer.lines()[0].text, "both");
    EXPECT_EQ(outer.lines()[1].text, "outer only");
    EXPECT_FALSE(outer.Contains("before"));
    outer.Clear();
    EXPECT_TRUE(outer.lines().empty());
}

TEST(LogTest, MinimumLevelDropsLowerLines) {
    LogCapture capture;
    Log::SetMinimumLevel(LogLevel::Warning);
    Log::Info("dropped");
    Log::Warning("kept");
    Log::Error("kept too");
    Log::SetMinimumLevel(LogLevel::Info);
    ASSERT_EQ(capture.lines().size(), 2u);
    EXPECT_EQ(capture.lines()[0].text, "kept");
    EXPECT_EQ(capture.lines()[1].text, "kept too");
}

TEST(LogTest, LinesFromManyThreadsAreAllCaptured) {
    LogCapture capture;
    Log::SetEchoToStandardError(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) Log::Info("thread {} line {}", t, i);
        });
    for (auto& thread : threads) thread.join();
    Log::SetEchoToStandardError(true);
    EXPECT_EQ(capture.lines().size(), 400u);
    EXPECT_TRUE(capture.Contains("thread 3 line 99"));
}

TEST(LogTest, LevelNames) {
    EXPECT_EQ(ToString(LogLevel::Info), "Info");
    EXPECT_EQ(ToString(LogLevel::Warning), "Warning");
    EXPECT_EQ(ToString(LogLevel::Error), "Error");
}

}  // namespace
}  // namespace Tessel::Engine
