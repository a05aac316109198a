#include "primitives/AndroidDeviceModel.h"

#include "engine/platform/AndroidBuild.h"
#include "engine/platform/Application.h"

namespace Tessel::Vela {

std::string AndroidDeviceModel() {
    if (Engine::Application::platform() != Engine::RuntimePlatform::Android) return {};
    try {
        const Engine::AndroidBuildInfo build = Engine::AndroidBuild::Read();
        return " (Device = " + build.DEVICE + ", Model = " + build.MODEL + ")";
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace Tessel::Vela
