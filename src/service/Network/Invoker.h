// Invoker: the per-frame poller that completes every network exchange on the main thread.
//
// Invoke(work) registers a function that is called once per frame until it returns true. The walk
// (Execute) runs in the frame loop's network-completions phase through a hook that is added on first
// use and stays for the rest of the process (scene loads do not touch it). In the authoring editor no
// hook is added; pending work then runs only when something calls Execute() (tests do, too).
//
// Rules of the walk: entries are visited by index from 0 in registration order; an entry that returns
// true is removed and the same index is looked at again; one that returns false stays; one that throws
// is logged with its full text and stays, to be called again next frame.
//
// Thread affinity: Invoke may be called from any thread (the registry is guarded by a lock; the first
// call, which adds the frame hook, should come from the main thread). Execute runs on the main thread;
// it holds the lock only to read or remove an entry, never while calling one.
#pragma once

#include <cstddef>
#include <functional>

namespace Tessel::Vela::Service::Network {

class Invoker {
public:
    // Registers `work`; an empty function is ignored.
    static void Invoke(std::function<bool()> work);
    // One round of the pending work (the per-frame step).
    static void Execute();
    // Adds the per-frame hook unless it exists or the program runs in the editor.
    static void ConnectToFrameUpdate();

    // Number of pending entries.
    static std::size_t PendingCount();
    // True once the per-frame hook exists.
    static bool IsConnectedToFrameUpdate();
};

}  // namespace Tessel::Vela::Service::Network
