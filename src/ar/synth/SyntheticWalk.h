// SyntheticWalk: what `tfs synth` asks for, turned into the options of a synthetic recording and,
// with a vela-localcloud world, the block the room becomes there. The recording itself is written by
// the frame-stream writer (framestream/record/SyntheticFrameStream.h), which adds the sidecar; the world's
// files by WriteSyntheticWorldFiles. Plain values and functions; any thread.
#pragma once

#include "ar/synth/SyntheticRecording.h"
#include "ar/synth/SyntheticWorld.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Tessel::AR::Synth {

// The walk in the terms of the command line.
struct SyntheticWalkRequest {
    int width = 640;
    int height = 480;
    double seconds = 5.0;
    double framesPerSecond = 30.0;
    int jpegQuality = 90;
    int cameraOrientation = 0;
    std::filesystem::path world;  // empty: a room of its own, in no world
    std::string appId;            // with a world: the service the recording localizes in
    std::string block;            // with a world: the map the room is (empty: the service's first)
    int tags = 24;
    float tagSize = 0.3f;
    float light = 1.0f;
    double blur = 0;
    float noise = 0;
    float turn = 0;
    // Motion-tracking drift in metres per metre walked. The heading drifts with it, 40 degrees per
    // metre of position drift: 0.4 degrees per metre walked at the default 1 cm/m.
    float drift = 0.01f;
};

inline constexpr float YawDriftDegreesPerPositionDrift = 40.0f;

struct SyntheticWalkPlan {
    SyntheticOptions options;                    // for the frame-stream writer
    std::optional<SyntheticWorldTarget> target;  // with a world: the block the room becomes
};

// The recording's options and the tags on the room's walls (with a world: those its tag map keeps).
// Throws std::invalid_argument when the world, service or block cannot be used.
SyntheticWalkPlan PlanSyntheticWalk(const SyntheticWalkRequest& request);

struct SyntheticWorldFiles {
    std::filesystem::path tagMap;
    std::optional<std::filesystem::path> tile;  // the room as the block's mesh tile, when written
};

// Writes the block's tag map and mesh tile into the world; nothing when the plan has no world.
std::optional<SyntheticWorldFiles> WriteSyntheticWorldFiles(const std::filesystem::path& world,
                                                            const SyntheticWalkPlan& plan);

}  // namespace Tessel::AR::Synth
