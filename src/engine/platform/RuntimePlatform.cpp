#include "engine/platform/RuntimePlatform.h"

#include <array>
#include <utility>

namespace Tessel::Engine {

namespace {

constexpr std::array<std::pair<RuntimePlatform, std::string_view>, 12> platformNames{{
    {RuntimePlatform::OSXEditor, "OSXEditor"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"},
    {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
    {RuntimePlatform::Android, "Android"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
    {RuntimePlatform::LinuxEditor, "LinuxEditor"},
    {RuntimePlatform::WebGLPlayer, "WebGLPlayer"},
    {RuntimePlatform::LinuxServer, "LinuxServer"},
    {RuntimePlatform::WindowsServer, "WindowsServer"},
    {RuntimePlatform::OSXServer, "OSXServer"},
}};

constexpr std::array<RuntimePlatform, platformNames.size()> allPlatforms = [] {
    std::array<RuntimePlatform, platformNames.size()> result{};
    for (std::size_t i = 0; i < platformNames.size(); ++i) result[i] = platformNames[i].first;
    return result;
}();

}  // namespace

std::string_view ToString(RuntimePlatform platform) {
    for (const auto& [value, name] : platformNames)
        if (value == platform) return name;
    return "Unknown";
}

std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name) {
    for (const auto& [value, text] : platformNames)
        if (text == name) return value;
    return std::nullopt;
}

std::span<const RuntimePlatform> AllRuntimePlatforms() { return allPlatforms; }

bool IsEditorPlatform(RuntimePlatform platform) {
    return platform == RuntimePlatform::OSXEditor || platform == RuntimePlatform::WindowsEditor ||
           platform == RuntimePlatform::LinuxEditor;
}

}  // namespace Tessel::Engine
