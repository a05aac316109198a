// The per-frame poller: registration order, removal, throwing work, threads and the frame hook.
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "base/Log.h"
#include "service/Network/Invoker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Tessel::Vela::Service::Network {
namespace {

// Queues closures with Invoke or Post, advances the registry with Execute or FrameLoop::Step, and
// then compares call counters, order vectors and PendingCount. A polled closure stays registered
// until it returns true, while a posted one runs a single time and settles one earlier Expect. The
// registry is static and outlives a test, so SetUp drains it and stores what is left in base, and
// later counts are read relative to that. The closures capture test locals by reference, so a test
// has to bring the count back to base before it returns.
class InvokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetEchoToStandardError(false);
        // Start from an empty registry: earlier tests of the program may have left work behind.
        for (int i = 0; i < 1000 && Invoker::PendingCount() > 0; ++i) Invoker::Execute();
        base = Invoker::PendingCount();
    }
    void TearDown() override { Engine::Log::SetEchoToStandardError(true); }
    std::size_t base = 0;
};

TEST_F(InvokerTest, WorkRunsOncePerRoundUntilItReturnsTrue) {
    int calls = 0;
    // Calls 1 and 2 return false and keep the entry; call 3 returns true and removes it, so the
    // fourth round leaves calls at 3.
    Invoker::Invoke([&] { return ++calls == 3; });
    EXPECT_EQ(Invoker::PendingCount(), base + 1);
    Invoker::Execute();
    Invoker::Execute();
    EXPECT_EQ(calls, 2);
    Invoker::Execute();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Invoker::PendingCount(), base);
    Invoker::Execute();
    EXPECT_EQ(calls, 3);
}

TEST_F(InvokerTest, RemovalLooksAtTheSameIndexAgainSoNoEntryIsSkipped) {
    std::vector<int> order;
    int thirdCalls = 0;
    // If the walk moved on after a removal, taking out entry 1 would slide entry 2 into slot 0
    // while the index went to 1, and the order would read 1, 3, 4.
    Invoker::Invoke([&] {
        order.push_back(1);
        return true;
    });
    Invoker::Invoke([&] {
        order.push_back(2);
        return true;
    });
    Invoker::Invoke([&] {
        order.push_back(3);
        // Needs two rounds, which makes it the one survivor of the first walk, with removals on
        // both sides of it.
        return ++thirdCalls == 2;
    });
    Invoker::Invoke([&] {
        order.push_back(4);
        return true;
    });
    Invoker::Execute();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Invoker::PendingCount(), base + 1);
    order.clear();
    Invoker::Execute();
    EXPECT_EQ(order, (std::vector<int>{3}));
    EXPECT_EQ(Invoker::PendingCount(), base);
}

TEST_F(InvokerTest, WorkThatAlwaysThrowsIsLoggedEveryFrameAndNeverRemoved) {
    Engine::LogCapture log;
    int calls = 0;
    bool stop = false;
    Invoker::Invoke([&]() -> bool {
        // The way out for an entry that otherwise throws each time: without it the closure would
        // stay registered and refer to dead locals once the test ends.
        if (stop) return true;
        ++calls;
        throw std::runtime_error("poll exploded");
    });
    // Registered after the throwing entry, so it is reached only if the exception is caught per
    // entry and not around the whole walk.
    int later = 0;
    Invoker::Invoke([&] {
        ++later;
        return stop;
    });
    for (int frame = 0; frame < 5; ++frame) Invoker::Execute();
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(later, 5) << "a throwing entry must not stop the walk";
    int logged = 0;
    // Counts exact matches of the exception text, so other log lines do not disturb the expected
    // five, one per frame.
    for (const auto& line : log.lines()) logged += line.text == "poll exploded" ? 1 : 0;
    EXPECT_EQ(logged, 5);
    EXPECT_EQ(Invoker::PendingCount(), base + 2);
    stop = true;
    Invoker::Execute();
    EXPECT_EQ(Invoker::PendingCount(), base);
}

TEST_F(InvokerTest, WorkAddedDuringTheWalkRunsInTheSameWalkAtTheEnd) {
    std::vector<int> order;
    Invoker::Invoke([&] {
        order.push_back(1);
        // Registers while the outer closure is still running, so the walk has to cope with a
        // registry that grows under it. The inner closure refers to order in the test body, not to
        // the outer closure, which is removed before the inner one runs.
        Invoker::Invoke([&] {
            order.push_back(2);
            return true;
        });
        return true;
    });
    Invoker::Execute();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(Invoker::PendingCount(), base);
}

TEST_F(InvokerTest, EmptyWorkIsIgnored) {
    // Such an entry could never return true, so it must not get into the registry, where it would
    // stay pending.
    Invoker::Invoke(nullptr);
    EXPECT_EQ(Invoker::PendingCount(), base);
}

TEST_F(InvokerTest, InvokeFromOtherThreadsWhileTheMainThreadWalks) {
    Invoker::ConnectToFrameUpdate();  // first use on the main thread
    std::atomic<int> done{0};
    constexpr int perThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < perThread; ++i)
                Invoker::Invoke([&] {
                    // Runs inside Execute on the main thread, not on the thread that called
                    // Invoke.
                    ++done;
                    return true;
                });
        });
    }
    while (done.load() < 4 * perThread) Invoker::Execute();
    // The loop above ends only after 800 closures have run, so the threads have made their last
    // Invoke by now. They still need joining, because destroying a joinable std::thread terminates
    // the program.
    for (auto& thread : threads) thread.join();
    // One more round would push the counter past 800 if a finished entry had been left registered.
    Invoker::Execute();
    EXPECT_EQ(done.load(), 4 * perThread);
    EXPECT_EQ(Invoker::PendingCount(), base);
}

TEST_F(InvokerTest, APostedCompletionRunsOnceInTheNextRoundAndCountsAsPendingFromItsExpect) {
    std::vector<int> order;
    Invoker::Invoke([&] {
        order.push_back(0);
        return true;
    });
    Invoker::Expect();
    Invoker::Expect();
    // One polled entry plus two announced completions; Expect raises the count before there is
    // anything to run.
    EXPECT_EQ(Invoker::PendingCount(), base + 3);
    Invoker::Execute();  // nothing posted yet: only the polled entry runs
    EXPECT_EQ(order, (std::vector<int>{0}));
    EXPECT_EQ(Invoker::PendingCount(), base + 2);

    std::thread network([&] {
        // Post does not raise the count again: the two posts use up the two Expect calls made
        // earlier.
        Invoker::Post([&] { order.push_back(1); });
        Invoker::Post([&] { order.push_back(2); });
    });
    // Joining first puts both completions in the queue before the round starts, which makes the
    // order below predictable.
    network.join();
    Invoker::Invoke([&] {
        order.push_back(3);
        return true;
    });
    Invoker::Execute();
    // Completions first, in posting order, then the polled work.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Invoker::PendingCount(), base);
    Invoker::Execute();
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(InvokerTest, AThrowingCompletionIsLoggedAndStillCountsAsDone) {
    Engine::LogCapture log;
    // Takes the count to base + 1; the round has to lower it again even though the completion
    // throws, or the exchange would look pending for good.
    Invoker::Expect();
    Invoker::Post([] { throw std::runtime_error("completion exploded"); });
    Invoker::Execute();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "completion exploded"));
    EXPECT_EQ(Invoker::PendingCount(), base);
}

TEST_F(InvokerTest, ARoundRunFromInsideWorkNeitherSkipsNorRepeatsAnEntry) {
    std::vector<int> order;
    bool nested = false;
    Invoker::Invoke([&] {
        order.push_back(1);
        if (!nested) {
            // Set before the nested round, because that round calls this same closure again and
            // would otherwise recurse without end.
            nested = true;
            Invoker::Execute();  // a callback that pumps the network itself
        }
        return true;
    });
    Invoker::Invoke([&] {
        order.push_back(2);
        return true;
    });
    Invoker::Execute();
    // The nested round calls the first entry again (it is still pending) and finishes the second;
    // the outer round then removes the first and does not call the second again.
    EXPECT_EQ(order, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(Invoker::PendingCount(), base);
    Invoker::Execute();
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(InvokerTest, FrameLoopStepRunsThePendingWork) {
    int calls = 0;
    Invoker::Invoke([&] { return ++calls == 2; });
    // Invoke alone has set up the hook; this test makes no Execute call, so Step is what drives
    // the work.
    ASSERT_TRUE(Invoker::IsConnectedToFrameUpdate());
    Engine::FrameLoop::Step();
    EXPECT_EQ(calls, 1);
    Engine::FrameLoop::Step();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Invoker::PendingCount(), base);
}

TEST_F(InvokerTest, AnEngineResetDropsTheHookAndTheNextInvokeHooksUpAgain) {
    int calls = 0;
    // Finishes in the first step, so no entry of this test is pending when the engine is reset.
    Invoker::Invoke([&] { return ++calls == 1; });
    Engine::FrameLoop::Step();
    ASSERT_EQ(calls, 1);

    Engine::Reset();
    EXPECT_FALSE(Invoker::IsConnectedToFrameUpdate());
    // calls is already 1, so this entry finishes at its first call. Invoke has to notice that the
    // hook is gone and connect again, not rely on having connected once.
    Invoker::Invoke([&] { return ++calls == 2; });
    EXPECT_TRUE(Invoker::IsConnectedToFrameUpdate());
    Engine::FrameLoop::Step();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Invoker::PendingCount(), base);
}

}  // namespace
}  // namespace Tessel::Vela::Service::Network
