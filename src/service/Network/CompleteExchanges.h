// CompleteExchangesUntil: runs the Invoker's rounds on the calling thread until a condition holds, for
// code with no frame loop of its own (the command-line jobs, tests, benchmarks). In a running frame
// loop the network-completions step does the same once per frame: there, wait in a routine instead.
//
// Without a limit it returns only when `done` reads true; that is safe for exchanges, since the HTTP
// client's connect and stall time-outs end every one of them. Main thread (the Invoker's).
#pragma once

#include "service/Network/Invoker.h"

#include <chrono>
#include <optional>
#include <thread>

namespace Tessel::Vela::Service::Network {

// Completes exchanges until `done()` is true (returns true) or `limit` has passed (returns false),
// pausing `pause` between two rounds.
template <class Predicate>
bool CompleteExchangesUntil(Predicate done, std::optional<std::chrono::steady_clock::duration> limit = std::nullopt,
                            std::chrono::steady_clock::duration pause = std::chrono::milliseconds(1)) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (limit && std::chrono::steady_clock::now() - start > *limit) return false;
        Invoker::Execute();
        if (done()) break;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

}  // namespace Tessel::Vela::Service::Network
