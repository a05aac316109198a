#include "ar/recording/PathType.h"

#include "engine/platform/Application.h"

namespace Tessel::AR {

std::filesystem::path ResolvePath(const std::string& filePath, PathType type) {
    if (type == PathType::PersistentDataPath) return Engine::Application::persistentDataPath() / filePath;
    return std::filesystem::path(filePath);
}

}  // namespace Tessel::AR
