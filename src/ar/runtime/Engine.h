// Engine: facts about the AR layer's native engine, the part that does tracking, the exchange with the
// localization service and frame-stream recording. Records name the engine version they were made
// with. Pure functions; thread-safe.
#pragma once

#include <string>

namespace Tessel::AR {

class Engine {
public:
    // The engine's version text, as written into result records and sidecars.
    static std::string versionString();
};

}  // namespace Tessel::AR
