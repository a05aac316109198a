// Multicast events: order, removal and addition while raising, nested raises.
#include "engine/scene/Event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, RaiseCallsHandlersInRegistrationOrderWithTheArguments) {
    // The template arguments are the parameter types of the handlers, and Raise passes its own
    // arguments on to each of them.
    Event<int, const std::string&> event;
    std::vector<std::string> calls;
    event.Add([&](int value, const std::string& text) { calls.push_back("a" + std::to_string(value) + text); });
    event.Add([&](int value, const std::string& text) { calls.push_back("b" + std::to_string(value) + text); });
    event.Raise(1, "x");
    EXPECT_THAT(calls, ElementsAre("a1x", "b1x"));
    EXPECT_EQ(event.Count(), 2u);
}

TEST(EventTest, RemoveTakesOutExactlyThatRegistration) {
    Event<> event;
    int first = 0;
    int second = 0;
    EventHandle a = event.Add([&] { ++first; });
    event.Add([&] { ++second; });
    EXPECT_TRUE(event.Remove(a));
    // A handle is spent after one successful removal. A default-made handle names no registration,
    // so removing it also just returns false.
    EXPECT_FALSE(event.Remove(a));
    EXPECT_FALSE(event.Remove(EventHandle{}));
    event.Raise();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(event.Count(), 1u);
}

TEST(EventTest, HandlerMayRemoveItselfAndALaterHandlerRemovedDuringTheRaiseIsNotCalled) {
    Event<> event;
    std::vector<std::string> calls;
    // The handles are declared before the handlers because the first lambda captures them by
    // reference. Both are assigned by the time Raise first runs it.
    EventHandle self;
    EventHandle later;
    self = event.Add([&] {
        calls.push_back("self");
        event.Remove(self);
        event.Remove(later);
    });
    later = event.Add([&] { calls.push_back("later"); });
    event.Add([&] { calls.push_back("last"); });
    // The first raise records self and last, the second only last, which gives the three entries
    // expected below.
    event.Raise();
    event.Raise();
    EXPECT_THAT(calls, ElementsAre("self", "last", "last"));
    EXPECT_EQ(event.Count(), 1u);
}

TEST(EventTest, HandlerAddedDuringARaiseRunsFromTheNextRaiseOn) {
    Event<> event;
    std::vector<std::string> calls;
    bool added = false;
    event.Add([&] {
        calls.push_back("adder");
        // Without this flag every raise would register one more handler.
        if (!added) {
            added = true;
            event.Add([&] { calls.push_back("added"); });
        }
    });
    event.Raise();
    event.Raise();
    EXPECT_THAT(calls, ElementsAre("adder", "adder", "added"));
}

TEST(EventTest, NestedRaiseAndClearDuringARaiseAreSafe) {
    Event<int> event;
    std::vector<int> calls;
    event.Add([&](int depth) {
        calls.push_back(depth);
        if (depth == 0) {
            event.Raise(1);
        }
    });
    event.Add([&](int depth) {
        calls.push_back(10 + depth);
        if (depth == 0) {
            event.Clear();
        }
    });
    event.Add([&](int depth) { calls.push_back(100 + depth); });
    // The outer raise records 0, and its nested raise runs all three handlers with 1, giving 1, 11
    // and 101. Back in the outer raise the second handler records 10 and clears the event, so the
    // third is never called with 0 and 100 is missing.
    event.Raise(0);
    EXPECT_THAT(calls, ElementsAre(0, 1, 11, 101, 10));
    EXPECT_TRUE(event.Empty());
}

TEST(EventTest, EmptyHandlerCallsNothing) {
    Event<int> event;
    // An empty handler still takes up a registration with a valid handle, and Raise passes over it
    // instead of calling it.
    EventHandle handle = event.Add(nullptr);
    EXPECT_TRUE(handle);
    event.Raise(3);
    EXPECT_TRUE(event.Remove(handle));
}

}  // namespace
}  // namespace Tessel::Engine
