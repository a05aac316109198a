#include "engine/scene/Engine.h"

#include "base/Log.h"
#include "engine/detail/EngineContext.h"

#include <fmt/format.h>

#include <vector>

namespace Tessel::Engine {

namespace {
std::vector<std::function<void()>>& ResetHandlers() {
    static std::vector<std::function<void()>> handlers;
    return handlers;
}
}  // namespace

void Reset() {
    auto& context = Detail::Context();
    VELA_ENGINE_REQUIRE(!context.inFrame(), "Engine::Reset called inside a frame step; reset between steps");
    context.AdoptCurrentThread();  // teardown runs here
    context.TearDown();
    Detail::ReplaceContext();
    for (const auto& handler : ResetHandlers()) {
        try {
            handler();
        } catch (const std::exception& error) {
            Log::Error("An engine reset handler threw: {}", error.what());
        }
    }
}

void AddResetHandler(std::function<void()> handler) {
    if (handler) {
        ResetHandlers().push_back(std::move(handler));
    }
}

}  // namespace Tessel::Engine
