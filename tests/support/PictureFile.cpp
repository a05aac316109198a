/*
 * Reads a whole file into memory and leaves the decoding to the picture itself; the second
 * function wraps the first for tests.
 */
#include "support/PictureFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace Tessel::Testing {

bool ReadPictureFile(const std::filesystem::path& file, Engine::Texture2D& picture, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return picture.LoadImage(bytes, &error);
}

Engine::Texture2D LoadPictureFile(const std::filesystem::path& file) {
    Engine::Texture2D picture(1, 1);
    std::string error;
    // EXPECT rather than ASSERT, because a failing ASSERT leaves the function without a value and
    // so cannot be used here.
    EXPECT_TRUE(ReadPictureFile(file, picture, error)) << file << ": " << error;
    return picture;
}

}  // namespace Tessel::Testing
