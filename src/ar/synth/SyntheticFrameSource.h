// SyntheticFrameSource: a live camera walking through the synthetic world — the same room, path,
// intrinsics and motion tracking as the synthetic recordings (SyntheticRecording), rendered frame by
// frame while the session runs, so the AR scene can run "on site" on a desktop without a camera.
//
// Frame i shows the walk at i / FramesPerSecond seconds and carries the timestamp
// Options.startTimestamp + i / FramesPerSecond: frames stay on that grid whatever the frame rate of the
// loop, and frames the loop was too slow for are skipped (as a live camera drops them). So the frame
// timestamps of the first S seconds are known beforehand (TimestampsOf), which is what a stand-in
// service's alignment of a walk needs. Poses are in the motion-tracking world (map turned so tracking
// starts at the first pose, upright); tracking reports Limited for the first 0.2 s, then Tracking.
// The walls carry the default tags of `tfs synth` (24 from id 0), so a vela-localcloud world whose
// block got its tag map from `tfs synth --world` (with no other block's tags before it) localizes
// the walk from its pictures.
//
// Ownership: a component of a child of the session object. Thread affinity: main thread (rendering
// uses Options.renderThreads helper threads inside TakeFrame).
#pragma once

#include "ar/sources/FrameSource.h"
#include "ar/synth/SyntheticCameraPath.h"
#include "ar/synth/SyntheticRecording.h"
#include "ar/synth/SyntheticRoom.h"

#include <vector>

namespace Tessel::AR::Synth {

class SyntheticFrameSource : public FrameSource {
public:
    SyntheticFrameSource();

    SyntheticOptions Options;  // width, height, framesPerSecond, startTimestamp, field of view, threads
    SyntheticRoom Room;
    SyntheticCameraPath Path;

    std::string TypeName() const override { return "tessel.SyntheticFrameSource"; }
    bool IsAvailable() override { return true; }
    bool Open(std::string& error) override;
    void Close() override { opened = false; }
    std::shared_ptr<const InputFrameData> TakeFrame() override;

    // The frame of index i (what TakeFrame delivers for it).
    std::shared_ptr<const InputFrameData> RenderFrame(std::int64_t index) const;
    // The true camera pose in the map at frame i (ground truth).
    Pose MapPoseOf(std::int64_t index) const;
    // The timestamps of every frame of the first `seconds` of the walk.
    static std::vector<double> TimestampsOf(const SyntheticOptions& options, double seconds);

    std::int64_t framesDelivered() const { return delivered; }

private:
    bool opened = false;
    double openedAt = 0;
    std::int64_t lastIndex = -1;
    std::int64_t delivered = 0;
};

}  // namespace Tessel::AR::Synth
