// The runtime platforms the app can run on (or pretend to run on, in tests). Records and sidecars
// write the platform by its name ("Android", "LinuxPlayer", ...), so ToString/ParseRuntimePlatform are
// the one mapping between the enumeration and its text. Pure functions, thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace Tessel::Engine {

enum class RuntimePlatform {
    OSXEditor,
    OSXPlayer,
    WindowsPlayer,
    WindowsEditor,
    IPhonePlayer,
    Android,
    LinuxPlayer,
    LinuxEditor,
    WebGLPlayer,
    LinuxServer,
    WindowsServer,
    OSXServer,
};

// The platform's own name, e.g. "Android" or "IPhonePlayer".
std::string_view ToString(RuntimePlatform platform);

// The platform of that exact (case-sensitive) name, or empty for any other text.
std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name);

// Every platform, in declaration order.
std::span<const RuntimePlatform> AllRuntimePlatforms();

// True for the authoring-editor platforms (OSXEditor, WindowsEditor, LinuxEditor).
bool IsEditorPlatform(RuntimePlatform platform);

}  // namespace Tessel::Engine
