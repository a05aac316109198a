// RequestWrapper: the preparation that runs before every list or annotation operation. It starts
// three steps at once and reports true once all three have reported true (false as soon as the last
// one has reported and any was false):
//   DevCenter:      authoring tool table | version-name table "cls"     | version-name table "armap"
//   CLS and Blocks: authoring tool table | version-name table "product" | high-definition panoramas
//                   and the service's own version must not be blocked
// A version-name table already held reports at once; the authoring tool and panorama steps report
// true at once unless the library serves the authoring tool (isStudio). Every step fetches from the
// hosts of the network settings it is built with. Thread affinity: main thread.
#pragma once

#include "service/Network/PageRequestHelper.h"
#include "service/NetworkSettings.h"

#include <array>
#include <functional>
#include <string>

namespace Tessel::Vela::Service {

class RequestWrapper {
public:
    using Done = std::function<void(bool)>;
    using Step = std::function<void(Done)>;

    // Runs the three steps at once; `done` gets true when all of them reported true.
    static void Run(std::array<Step, 3> steps, Done done);

    static Network::PreparationStep ForDevCenter(bool isStudio, const NetworkSettings& settings);
    static Network::PreparationStep ForCLS(bool isStudio, std::string versionString, const NetworkSettings& settings);
    static Network::PreparationStep ForBlocks(bool isStudio, std::string versionString,
                                              const NetworkSettings& settings);

    // The single steps.
    enum class ServiceKind { None, CLS, Blocks };
    static Step StudioTableStep(bool isStudio, ServiceKind kind, std::string versionString, NetworkSettings settings);
    static Step CLSTableStep(NetworkSettings settings);
    static Step BlocksTableStep(NetworkSettings settings);
    static Step BlockTableStep(NetworkSettings settings);
    static Step PanoramaStep(bool isStudio, NetworkSettings settings);
};

}  // namespace Tessel::Vela::Service
