#include "ar/tracker/LocalizationAlignmentFile.h"

#include "base/AtomicFile.h"
#include "base/JsonWriter.h"

#include <algorithm>

namespace Tessel::AR {

namespace {

// Writes 16 numbers in one flat array, column by column, as glm indexes the column first. The
// translation in matrix[3] therefore lands at positions 12 to 14, counted from 0.
void WriteMatrix(Engine::JsonWriter& json, const glm::mat4& matrix) {
    json.BeginArray();
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) json.Double(matrix[column][row]);
    }
    json.EndArray();
}

}  // namespace

std::string LocalizationAlignmentFile::ToJson(const LocalizationAlignment& alignment) {
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("appId").String(alignment.appId);
    json.Key("recording").String(alignment.recording);
    json.Key("alignment");
    WriteMatrix(json, alignment.mapFromTracking.Matrix());
    json.Key("blocks").BeginArray();
    for (const LocalizationAlignmentBlock& block : alignment.blocks) {
        json.BeginObject();
        json.Key("blockId").String(block.blockId);
        json.Key("name").String(block.name);
        json.Key("pose");
        WriteMatrix(json, block.poseInMap.Matrix());
        json.EndObject();
    }
    json.EndArray();
    // Sorts a copy, so callers may pass any order and keep theirs. Duplicates stay: 2.5, 1.0, 2.5
    // is written as 1.0, 2.5, 2.5.
    std::vector<double> timestamps = alignment.frameTimestamps;
    std::sort(timestamps.begin(), timestamps.end());
    json.Key("frameTimestamps").BeginArray();
    for (double timestamp : timestamps) json.Double(timestamp);
    json.EndArray();
    json.EndObject();
    return json.Take();
}

std::filesystem::path LocalizationAlignmentFile::Write(const std::filesystem::path& world, const std::string& fileName,
                                                       const LocalizationAlignment& alignment) {
    const std::filesystem::path folder = world / "localization";
    // An existing folder is no error here; a failure throws before anything is written.
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / fileName;
    Engine::WriteFileAtomically(path, std::string_view(ToJson(alignment)));
    return path;
}

}  // namespace Tessel::AR
