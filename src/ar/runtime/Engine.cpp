#include "ar/runtime/Engine.h"

namespace Tessel::AR {

namespace {
// Bumped with every change of the engine's behaviour that recorded data depends on (frame-stream
// layout, localization exchange).
constexpr const char* engineVersion = "4.7.0";
}  // namespace

std::string Engine::versionString() { return engineVersion; }

}  // namespace Tessel::AR
