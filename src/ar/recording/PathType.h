// PathType: how the frame recorder and player read their FilePath — as it stands (Absolute) or
// relative to the app's persistent data folder (PersistentDataPath). Pure; thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Tessel::AR {

enum class PathType : std::int32_t { Absolute = 0, PersistentDataPath = 1 };

// The file a FilePath of that type names now.
std::filesystem::path ResolvePath(const std::string& filePath, PathType type);

}  // namespace Tessel::AR
