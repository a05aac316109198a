// Reads a picture file (PNG or JPEG) that a test made the app write, for checks of what it shows.
#pragma once

#include "engine/render/Texture2D.h"

#include <filesystem>
#include <string>

namespace Tessel::Testing {

// Reads `file` into `picture`; false, with the reason in `error`, when it cannot be read or decoded.
bool ReadPictureFile(const std::filesystem::path& file, Engine::Texture2D& picture, std::string& error);

// The picture of `file`; a failed read is a test failure naming the file (and gives a 1x1 picture).
Engine::Texture2D LoadPictureFile(const std::filesystem::path& file);

}  // namespace Tessel::Testing
