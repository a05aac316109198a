#include "ar/synth/TagMapFile.h"

#include "base/AtomicFile.h"
#include "base/JsonWriter.h"
#include "base/PathIds.h"

#include <simdjson.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <stdexcept>

namespace Tessel::AR::Synth {

std::filesystem::path TagMapFile::PathFor(const std::filesystem::path& world, const std::string& blockId) {
    if (const auto problem = Engine::PathIdProblem(blockId, "block id")) throw std::runtime_error(*problem);
    return world / "tags" / (blockId + ".json");
}

std::string TagMapFile::ToJson(const TagMap& map) {
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("blockId").String(map.blockId);
    json.Key("family").String("tag36h11");
    json.Key("tags").BeginArray();
    for (const SyntheticTag& tag : map.tags) {
        json.BeginObject();
        json.Key("id").Int(tag.id);
        json.Key("size").Double(tag.size);
        json.Key("pose").BeginArray();
        const glm::mat4 matrix = tag.poseInMap.Matrix();
        for (int column = 0; column < 4; ++column) {
            // glm indexes the column first, so this order is column-major: column 3, row 1 becomes
            // number 3 * 4 + 1 = 13, counted from 0.
            for (int row = 0; row < 4; ++row) json.Double(matrix[column][row]);
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Take();
}

std::filesystem::path TagMapFile::Write(const std::filesystem::path& world, const TagMap& map) {
    const std::filesystem::path path = PathFor(world, map.blockId);
    // Must come before the write, which needs the folder; one that already exists is no error.
    std::filesystem::create_directories(path.parent_path());
    Engine::WriteFileAtomically(path, std::string_view(ToJson(map)));
    return path;
}

TagMap TagMapFile::Read(const std::filesystem::path& file) {
    const auto fail = [&](const std::string& why) { return std::runtime_error(file.string() + ": " + why); };
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (const auto error = parser.load(file.string()).get(root)) {
        throw fail(std::string("not a readable JSON file: ") + simdjson::error_message(error));
    }
    TagMap map;
    std::string_view blockId;
    simdjson::dom::array tags;
    if (root["blockId"].get(blockId) || root["tags"].get(tags)) throw fail("a tag map has a blockId and tags");
    map.blockId = std::string(blockId);
    for (simdjson::dom::element entry : tags) {
        SyntheticTag tag;
        std::int64_t id = 0;
        double size = 0;
        simdjson::dom::array pose;
        if (entry["id"].get(id) || entry["size"].get(size) || entry["pose"].get(pose)) {
            throw fail("a tag without id, size or pose");
        }
        glm::mat4 matrix(1.0f);
        std::size_t index = 0;
        for (simdjson::dom::element value : pose) {
            double number = 0;
            if (index >= 16 || value.get(number) || !std::isfinite(number)) throw fail("a tag pose is 16 numbers");
            matrix[static_cast<int>(index / 4)][static_cast<int>(index % 4)] = static_cast<float>(number);
            ++index;
        }
        if (index != 16 || !std::isfinite(size) || size <= 0) throw fail("a tag pose is 16 numbers, its size positive");
        tag.id = static_cast<int>(id);
        tag.size = static_cast<float>(size);
        tag.poseInMap.position = glm::vec3(matrix[3]);
        tag.poseInMap.rotation = glm::normalize(glm::quat_cast(glm::mat3(matrix)));
        map.tags.push_back(tag);
    }
    return map;
}

}  // namespace Tessel::AR::Synth
