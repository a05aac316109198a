// Log: the AR engine's own log lines (recorder and player threads, device access). By default they go
// straight to the platform log (base/Log.h). setLogFuncWithScheduler routes them to a handler that
// runs through a scheduler instead — with the AR layer's frame scheduler, on the main thread:
//
//   Tessel::AR::Log::setLogFuncWithScheduler(TesselController::Scheduler(),
//       [](Tessel::AR::LogLevel level, const std::string& text) { statusLine->SetText(text); });
//
// Thread-safe: lines may be written from any thread.
#pragma once

#include "ar/runtime/DelayedCallbackScheduler.h"
#include "base/Log.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Tessel::AR {

// The platform log's levels: Error 0, Warning 1, Info 2.
using LogLevel = ::Tessel::Engine::LogLevel;

// Info, Warning and Error come from the shared front (base/Log.h); Write routes the line.
class Log : public ::Tessel::Engine::LogFront<Log> {
public:
    using LogFunc = std::function<void(LogLevel level, const std::string& message)>;

    // Every later engine line is handed to `func` through `scheduler`. A null scheduler calls the
    // function at once on the writing thread.
    static void setLogFuncWithScheduler(std::shared_ptr<DelayedCallbackScheduler> scheduler, LogFunc func);
    // Lines go to the platform log again.
    static void resetLogFunc();

    static void Write(LogLevel level, std::string message);
};

}  // namespace Tessel::AR
