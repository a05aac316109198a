#include "framestream/record/SyntheticFrameStream.h"

#include "framestream/record/FrameData.h"

namespace Tessel::Vela::Validation::Data {

AR::Synth::SyntheticResult SyntheticFrameStream::Write(const std::filesystem::path& streamPath,
                                                       const AR::Synth::SyntheticOptions& options, bool writeSidecar) {
    AR::Synth::SyntheticResult result = AR::Synth::SyntheticRecording::Write(streamPath, options);
    if (writeSidecar) result.sidecarPath = WriteSidecar(streamPath, result.readings);
    return result;
}

std::filesystem::path SyntheticFrameStream::WriteSidecar(const std::filesystem::path& streamPath,
                                                         const std::vector<AR::SensorReadings>& readings) {
    FrameData sidecar(true);
    sidecar.device = Device(std::string(AR::Synth::SyntheticRecording::FrameSourceName));
    sidecar.SetName(streamPath.filename().string());
    for (const AR::SensorReadings& entry : readings) {
        sidecar.Add(DeviceInput(entry.frameTimestamp, entry.accelerometer, entry.location));
    }
    const std::filesystem::path folder = streamPath.parent_path();
    return sidecar.Save(folder.empty() ? std::filesystem::path(".") : folder);
}

}  // namespace Tessel::Vela::Validation::Data
