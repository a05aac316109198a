// The background worker: order, its own thread, errors that do not stop it, and Dispose.
#include "base/ThreadWorker.h"

#include "base/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Tessel::AR {
namespace {

using ::testing::ElementsAreArray;

TEST(ThreadWorkerTest, RunsTasksInTheOrderGivenOnOneOtherThread) {
    ThreadWorker worker;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 200; ++i) {
        worker.Run([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    worker.Dispose();
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_THAT(order, ElementsAreArray(expected));
    ASSERT_FALSE(threads.empty());
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    for (const auto& id : threads) EXPECT_EQ(id, threads.front());
}

TEST(ThreadWorkerTest, DisposeRunsEverythingQueuedThenEnds) {
    ThreadWorker worker;
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    worker.Run([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
    });
    for (int i = 0; i < 5; ++i) worker.Run([&] { ++ran; });
    EXPECT_EQ(worker.pending(), 6u);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    worker.Dispose();  // waits for the slow task and the five behind it
    releaser.join();
    EXPECT_EQ(ran.load(), 6);
    EXPECT_TRUE(worker.disposed());
    EXPECT_EQ(worker.pending(), 0u);
}

TEST(ThreadWorkerTest, ATaskAfterDisposeIsRefusedAndNotRun) {
    Engine::LogCapture log;
    ThreadWorker worker;
    worker.Dispose();
    bool ran = false;
    EXPECT_FALSE(worker.Run([&] { ran = true; }));
    worker.Dispose();  // again: nothing happens
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "after Dispose"));
}

TEST(ThreadWorkerTest, AFailingTaskIsLoggedAndTheNextOnesStillRun) {
    Engine::LogCapture log;
    ThreadWorker worker;
    std::atomic<int> ran{0};
    worker.Run([] { throw std::runtime_error("disk full"); });
    worker.Run([&] { ++ran; });
    worker.Dispose();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "disk full"));
}

TEST(ThreadWorkerTest, TheThreadStartsWithTheFirstTaskAndTheDestructorDisposes) {
    std::atomic<bool> ran{false};
    {
        ThreadWorker worker;
        EXPECT_EQ(worker.pending(), 0u);
        worker.Run([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ran = true;
        });
    }
    EXPECT_TRUE(ran.load());
}

TEST(ThreadWorkerTest, AFlagSetByTheTaskIsSeenByThePollingSide) {
    // The pattern the toolbars use: the worker sets finished, the main thread polls it.
    ThreadWorker worker;
    struct Outcome {
        std::atomic<bool> success{false};
        std::atomic<bool> finished{false};
    };
    auto outcome = std::make_shared<Outcome>();
    worker.Run([outcome] {
        outcome->success = true;
        outcome->finished = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!outcome->finished && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    EXPECT_TRUE(outcome->finished.load());
    EXPECT_TRUE(outcome->success.load());
}

}  // namespace
}  // namespace Tessel::AR
