// Application: the app and SDK versions at the time a record was made — product name, engine version,
// runtime platform (written by name, "Android"), the AR engine's version and the fixed plugin and tool
// versions. Part of result records and frame-stream sidecars. A plain record; the owner of the record
// owns it. Construction reads the platform services, which are thread-safe.
#pragma once

#include "base/Version.h"
#include "engine/platform/RuntimePlatform.h"
#include "primitives/OpticPackage.h"
#include "primitives/Optional.h"

#include <string>

namespace Tessel::Vela::Validation::Data {

struct Application {
    static constexpr const char* PluginVersion = Tessel::Vela::OpticPackage::Version;
    static constexpr const char* ToolVersion = Build::VersionText;

    std::string product;
    std::string engineVersion;
    Tessel::Engine::RuntimePlatform platform = Tessel::Engine::RuntimePlatform::OSXEditor;
    std::string tesselOpticVersion;
    std::string tesselOpticPluginVersion;
    std::string toolVersion;
    Tessel::Optional<std::string> patchDataVersion;  // never set by the toolbox, so never written

    // Empty record, for reading.
    Application() = default;
    // Filled from the running app; the argument only selects this constructor.
    explicit Application(bool fromRunningApp);

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("product", self.product);
        visit("engineVersion", self.engineVersion);
        visit("platform", self.platform);
        visit("tesselOpticVersion", self.tesselOpticVersion);
        visit("tesselOpticPluginVersion", self.tesselOpticPluginVersion);
        visit("toolVersion", self.toolVersion);
        visit("patchDataVersion", self.patchDataVersion);
    }

    bool operator==(const Application&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data
