// Invoker: the per-frame step that completes every network exchange on the main thread.
//
// Two kinds of work:
// - Polled work: Invoke(work) registers a function that is called once per frame until it returns
//   true (used where something must happen every frame, such as progress callbacks).
// - The completion queue: work that ends on another thread (an exchange without a progress callback)
//   calls Expect() on the main thread when it starts and Post(completion) once from the thread where it
//   ends; the next round runs `completion` once on the main thread. Nothing is polled meanwhile, so a
//   thousand exchanges in flight cost nothing per frame.
// The round (Execute) runs in the frame loop's network-completions phase through a hook that is added
// on first use and stays for the rest of the process (scene loads do not touch it). In the authoring
// editor no hook is added; pending work then runs only when something calls Execute() (tests do, too).
//
// Rules of a round: first the completions posted so far, in the order they were posted; then the
// polled work by index from 0 in registration order: an entry that returns true is removed, one that
// returns false stays, one that throws is logged with its full text and stays, to be called again
// next frame. Work registered during the round is walked in the same round, after the rest.
//
// Thread affinity: Invoke and Post may be called from any thread (one lock guards what they hand
// over; the first Invoke, which adds the frame hook, should come from the main thread). Expect and
// Execute run on the main thread; the round takes the lock once to collect what was handed over, not
// once per entry.
#pragma once

#include <cstddef>
#include <functional>

namespace Tessel::Vela::Service::Network {

class Invoker {
public:
    // Registers polled `work`; an empty function is ignored.
    static void Invoke(std::function<bool()> work);
    // Announces one completion to come (it counts as pending from now until it has run).
    static void Expect();
    // Queues the completion announced by an Expect(); `completion` runs once in the next round.
    static void Post(std::function<void()> completion);
    // One round of the pending work (the per-frame step).
    static void Execute();
    // Adds the per-frame hook unless it exists or the program runs in the editor.
    static void ConnectToFrameUpdate();

    // Number of pending entries: polled work, and completions announced and not yet run.
    static std::size_t PendingCount();
    // True once the per-frame hook exists.
    static bool IsConnectedToFrameUpdate();
};

}  // namespace Tessel::Vela::Service::Network
