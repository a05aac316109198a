#include "primitives/AndroidDeviceModel.h"

#include "engine/platform/AndroidBuild.h"
#include "engine/platform/Application.h"

namespace Tessel::Vela {

namespace {

// The text and whether it is the build's description (else the failure's message).
std::pair<std::string, bool> Describe() {
    if (Engine::Application::platform() != Engine::RuntimePlatform::Android) return {{}, false};
    try {
        const Engine::AndroidBuildInfo build = Engine::AndroidBuild::Read();
        return {"(Device = " + build.DEVICE + ", Model = " + build.MODEL + ")", true};
    } catch (const std::exception& error) {
        return {error.what(), false};
    }
}

}  // namespace

std::string AndroidDeviceModel() {
    const auto [text, described] = Describe();
    return described ? " " + text : text;
}

std::string AndroidDeviceModelText() { return Describe().first; }

}  // namespace Tessel::Vela
