// RecordingWalk: the walk picture of one recording of a regression run (localize/WalkPicture.h) —
// made from the recording's ground truth and the answers its replay printed, with the tags of the
// located block when the run knows the world the recording was made in (world/tags/<blockId>.json);
// and its form in report.json, so that a merged report keeps the pictures of every shard.
// Pure apart from reading the recording and the tag map; thread-safe.
#pragma once

#include "base/JsonWriter.h"
#include "localize/WalkPicture.h"
#include "regress/RegressionReport.h"

#include <simdjson.h>

#include <filesystem>
#include <optional>
#include <string>

namespace Tessel::Vela::Regress {

// Sets result.walk for a recording with ground truth (nothing otherwise, also for one that cannot be
// read). Found answers are coloured against the recording's position gates. `world` empty: no tags.
void AddWalk(RecordingResult& result, const std::filesystem::path& world, const Gates& gates);

void WriteWalk(Engine::JsonWriter& json, const Validation::WalkPicture& walk);
// Throws std::runtime_error naming `file` for a member that is not a walk picture.
Validation::WalkPicture ReadWalk(simdjson::dom::object walk, const std::string& file);

}  // namespace Tessel::Vela::Regress
