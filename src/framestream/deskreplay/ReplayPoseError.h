// ReplayPoseError: for a recording with ground truth, how far each replayed or live Found answer put
// the map from where it truly is. The text "AnswerError" shows the last one ("位姿误差 0.42 cm，
// 0.05°"), "位姿误差 -" until the first, and nothing for a recording without ground truth.
//
// Ownership: a member of DeskReplay; owns the ground truth it read. Thread affinity: main thread.
#pragma once

#include "ar/frames/Pose.h"
#include "engine/scene/Ref.h"
#include "localize/PoseError.h"

#include <optional>
#include <string>

namespace Tessel::Engine {
class Text;
}

namespace Tessel::Vela::Validation {

class ReplayPoseError {
public:
    void Bind(Engine::Text* text) { errorText = text; }
    // Reads the ground truth of `recording` (none for an empty path or a recording without it; a
    // recording that cannot be read is logged) and forgets the errors of the one before.
    void Load(const std::string& recording);
    // The map's block root was placed at `placedRoot` for a Found answer to the frame of `timestamp`;
    // its error, when the frame has ground truth.
    std::optional<PoseError> Record(double timestamp, const AR::Pose& placedRoot);
    bool hasGroundTruth() const { return accuracy.has_value(); }
    const std::optional<PoseError>& last() const { return lastError; }
    void Show();

private:
    Engine::Ref<Engine::Text> errorText;
    std::optional<LocalizationAccuracy> accuracy;
    std::optional<PoseError> lastError;
};

}  // namespace Tessel::Vela::Validation
