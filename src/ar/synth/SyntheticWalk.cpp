#include "ar/synth/SyntheticWalk.h"

#include "ar/synth/SyntheticRoom.h"
#include "ar/synth/SyntheticTags.h"
#include "ar/synth/SyntheticWorldTile.h"

namespace Tessel::AR::Synth {

SyntheticWalkPlan PlanSyntheticWalk(const SyntheticWalkRequest& request) {
    SyntheticWalkPlan plan;
    SyntheticOptions& options = plan.options;
    options.width = request.width;
    options.height = request.height;
    options.seconds = request.seconds;
    options.framesPerSecond = request.framesPerSecond;
    options.jpegQuality = request.jpegQuality;
    options.cameraOrientation = request.cameraOrientation;
    options.brightness = request.light;
    options.exposureSeconds = request.blur;
    options.noiseSigma = request.noise;
    options.path.turnAmplitude = request.turn;
    options.drift.positionPerMetre = request.drift;
    options.drift.yawDegreesPerMetre = request.drift * YawDriftDegreesPerPositionDrift;
    const SyntheticRoom room;
    TagLayout layout;
    layout.count = request.tags;
    layout.size = request.tagSize;
    if (request.world.empty()) {
        options.tags = LayTagsOnWalls(layout, room.halfWidth, room.halfDepth);
    } else {
        plan.target = FindSyntheticWorldTarget(request.world, request.appId, request.block);
        options.tags = PlanSyntheticTags(request.world, *plan.target, layout, room.halfWidth, room.halfDepth);
    }
    return plan;
}

std::optional<SyntheticWorldFiles> WriteSyntheticWorldFiles(const std::filesystem::path& world,
                                                            const SyntheticWalkPlan& plan) {
    if (!plan.target) return std::nullopt;
    SyntheticWorldFiles files;
    files.tagMap = WriteSyntheticTagMap(world, *plan.target, plan.options.tags);
    files.tile = WriteSyntheticTile(world, *plan.target);
    return files;
}

}  // namespace Tessel::AR::Synth
