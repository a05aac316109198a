// SyntheticFrameStream: a synthetic recording (ar/synth/SyntheticRecording.h) together with its sidecar,
// written by FrameData exactly as the record toolbar writes one, so that a synthetic recording and a
// recorded one carry the same sidecar text. The AR layer only makes the stream and the per-frame
// readings; the sidecar record lives here, above it.
//
// Thread-safe: each call is independent.
#pragma once

#include "ar/synth/SyntheticRecording.h"

#include <filesystem>
#include <vector>

namespace Tessel::Vela::Validation::Data {

class SyntheticFrameStream {
public:
    // Writes the stream and, when `writeSidecar`, its sidecar (stream path + ".json"), whose device is
    // the "MotionTracker" frame source the stream names; `sidecarPath` of the result is then set.
    // Throws what SyntheticRecording::Write and FrameData::Save throw.
    static AR::Synth::SyntheticResult Write(const std::filesystem::path& streamPath,
                                            const AR::Synth::SyntheticOptions& options, bool writeSidecar = true);

    // Writes the sidecar of `streamPath` holding `readings`, one entry per frame in their order;
    // returns its path.
    static std::filesystem::path WriteSidecar(const std::filesystem::path& streamPath,
                                              const std::vector<AR::SensorReadings>& readings);
};

}  // namespace Tessel::Vela::Validation::Data
