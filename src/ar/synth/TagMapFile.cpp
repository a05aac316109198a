#include "ar/synth/TagMapFile.h"

#include "base/AtomicFile.h"
#include "base/JsonWriter.h"

namespace Tessel::AR::Synth {

std::filesystem::path TagMapFile::PathFor(const std::filesystem::path& world, const std::string& blockId) {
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
    std::filesystem::create_directories(path.parent_path());
    Engine::WriteFileAtomically(path, std::string_view(ToJson(map)));
    return path;
}

}  // namespace Tessel::AR::Synth
