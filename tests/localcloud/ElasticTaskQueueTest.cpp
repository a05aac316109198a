// The workers for slow requests: the queue grows a thread per task while all are busy, and a
// worker left idle for the retire time ends (and only then).
#include "net/ElasticTaskQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Tessel::Vela::LocalCloud::ElasticTaskQueue;

// Tasks that finish only once `count` of them run at the same time: they need a thread each.
class Together {
public:
    explicit Together(int count) : count(count) {}
    void operator()() {
        std::unique_lock guard(lock);
        ++arrived;
        changed.notify_all();
        changed.wait(guard, [&] { return arrived >= count; });
        ++done;
        changed.notify_all();
    }
    bool WaitDone(std::chrono::seconds wait) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, wait, [&] { return done >= count; });
    }

private:
    const int count;
    std::mutex lock;
    std::condition_variable changed;
    int arrived = 0;
    int done = 0;
};

bool WaitForThreads(const ElasticTaskQueue& queue, size_t count, std::chrono::seconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (queue.threads() != count && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    return queue.threads() == count;
}

TEST(ElasticTaskQueueTest, IdleWorkersRetireAndNewOnesStartForLaterWork) {
    ElasticTaskQueue queue(8, 20ms);
    Together first(4);
    for (int i = 0; i < 4; ++i) queue.enqueue([&] { first(); });
    ASSERT_TRUE(first.WaitDone(20s));
    EXPECT_TRUE(WaitForThreads(queue, 0, 20s)) << queue.threads() << " workers still alive";

    Together second(3);  // the queue still grows after its workers retired
    for (int i = 0; i < 3; ++i) queue.enqueue([&] { second(); });
    EXPECT_TRUE(second.WaitDone(20s));
    queue.shutdown();
    EXPECT_EQ(queue.threads(), 0u);
}

TEST(ElasticTaskQueueTest, WorkersStayWhileTheRetireTimeHasNotPassed) {
    ElasticTaskQueue queue(8, 1h);
    Together tasks(4);
    for (int i = 0; i < 4; ++i) queue.enqueue([&] { tasks(); });
    ASSERT_TRUE(tasks.WaitDone(20s));
    EXPECT_EQ(queue.threads(), 4u);  // idle, kept for reuse
}

}  // namespace
