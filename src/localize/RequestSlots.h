// RequestSlots: how several replays share one service group's rate of requests, and the service's
// least gap between two requests of one API key, without talking to each other. Time is cut into
// slots on the machine's monotonic clock (the same clock in every process), each 1 / rate and at least
// the gap long, both with a margin; slot k belongs to replay (k mod count) + 1, so replay `index` of
// `count` may start a request only at one of its own slots. However the replays interleave, no two
// requests start in one slot, so the group sees at most Headroom x rate requests in any second and
// two requests are a gap apart (less the lateness of a start after its slot, which the headroom
// absorbs). A rate of 0 or less and a gap of 0 are no limit: every moment is a slot.
//
// A plain value; thread affinity: none.
#pragma once

#include <optional>
#include <string_view>

namespace Tessel::Vela::Validation {

struct RequestShare {
    int index = 1;  // 1 .. count
    int count = 1;
    // "I/N" with 1 <= I <= N; nothing for anything else.
    static std::optional<RequestShare> Parse(std::string_view text);
};

class RequestSlots {
public:
    // Share of the rate the replays plan for, and how much longer than the gap they keep requests
    // apart, so that late starts and the way through a busy machine and network do not push them over
    // the service's limits (the service counts arrivals, the replays starts): with a fifth of the rate
    // spare, starts up to a quarter of a second late still keep any second under the limit.
    static constexpr double Headroom = 0.8;
    static constexpr double GapMargin = 1.25;

    RequestSlots() = default;  // no limit
    RequestSlots(double requestsPerSecond, double minimumGapSeconds, RequestShare share);

    bool Limited() const { return slotSeconds > 0; }
    // The service's least gap between two requests of one API key, as given (no margin).
    double MinimumGap() const { return minimumGap; }
    double SlotSeconds() const { return slotSeconds; }
    // The first moment at or after `now` (monotonic seconds) that starts a slot of this replay; `now`
    // itself without a limit, and for a replay alone (every slot is its own, so it needs no grid).
    double NextStart(double now) const;
    // When the request after one started at `previous` may start: a slot later, at a slot of this
    // replay.
    double NextAfter(double previous) const { return NextStart(previous + slotSeconds); }
    // Seconds on the monotonic clock the slots are counted on (std::chrono::steady_clock).
    static double Now();

private:
    double slotSeconds = 0;
    double minimumGap = 0;
    RequestShare share;
};

}  // namespace Tessel::Vela::Validation
