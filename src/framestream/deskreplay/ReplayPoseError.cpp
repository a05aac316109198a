#include "framestream/deskreplay/ReplayPoseError.h"

#include "base/Log.h"
#include "engine/ui/Text.h"

#include <fmt/format.h>

namespace Tessel::Vela::Validation {

void ReplayPoseError::Load(const std::string& recording) {
    accuracy.reset();
    lastError.reset();
    if (recording.empty()) return;
    try {
        if (auto truth = GroundTruthTrack::Load(recording)) accuracy.emplace(std::move(truth));
    } catch (const std::exception& error) {
        Engine::Log::Warning("no ground truth from {}: {}", recording, error.what());
    }
}

std::optional<PoseError> ReplayPoseError::Record(double timestamp, const AR::Pose& placedRoot) {
    if (!accuracy) return std::nullopt;
    lastError = accuracy->Record(timestamp, placedRoot);
    Show();
    return lastError;
}

void ReplayPoseError::Show() {
    if (!errorText) return;
    if (!accuracy) {
        errorText->SetText("");
        return;
    }
    errorText->SetText(lastError ? fmt::format("位姿误差 {:.2f} cm，{:.2f}°", lastError->positionCentimetres,
                                               lastError->rotationDegrees)
                                 : std::string("位姿误差 -"));
}

}  // namespace Tessel::Vela::Validation
