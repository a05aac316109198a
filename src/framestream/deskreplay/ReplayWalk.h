// ReplayWalk: for a recording with ground truth, its walk seen from above in the desk replay, as
// report.html draws it for a regression run (localize/WalkPicture.h): the camera's true path, every
// answer replayed or received live so far at the place the camera stood, coloured by its status and
// error, the located block's tags when a world is given (World/tags/<blockId>.json), and a ring where
// the camera is now. It lays the picture out as the shapes of the ShapeGraphic "WalkPicture" below
// the toolbar (north up, the picture's proportions kept inside the graphic's rectangle) and names it
// in the text "WalkCaption"; for a recording without ground truth both are hidden.
//
// Ownership: a member of DeskReplay; owns the ground truth it read. Thread affinity: main thread.
#pragma once

#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "ar/synth/SyntheticTags.h"
#include "engine/scene/Ref.h"
#include "localize/PoseError.h"
#include "localize/WalkPicture.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Engine {
class ShapeGraphic;
class Text;
}  // namespace Tessel::Engine

namespace Tessel::Vela::Validation {

class ReplayWalk {
public:
    void Bind(Engine::ShapeGraphic* view, Engine::Text* caption);
    // Reads the ground truth of `recording` (none for an empty path, a recording without it, or one
    // that cannot be read) and forgets the answers of the one before. `world` empty: no tags.
    void Load(const std::string& recording, const std::filesystem::path& world);
    // An answer to the frame of `timestamp`; `blockId` the first located block (for the tags), if any.
    void Answer(double timestamp, AR::VelaTrackerLocalizationStatus status, const std::string& blockId = {});
    // The position error of the Found answer to that frame, once the map was placed for it.
    void Error(double timestamp, double positionCm);
    // Forgets the answers (a jump back replays them again); the ground truth stays.
    void Clear();
    // The camera is now at the frame of that timestamp (or the last one before it).
    void At(double timestamp);

    bool hasGroundTruth() const { return truth.has_value(); }
    // The picture as last laid out; empty without ground truth.
    const std::optional<WalkPicture>& picture() const { return shown; }

    // Lays `picture` out as shapes in a graphic of `aspect` (width / height), with a ring at `now`.
    static void Layout(const WalkPicture& picture, std::optional<WalkPoint> now, float aspect,
                       Engine::ShapeGraphic& shapes);

private:
    void Show();
    void LoadTags(const std::string& blockId);

    Engine::Ref<Engine::ShapeGraphic> view;
    Engine::Ref<Engine::Text> caption;
    std::optional<GroundTruthTrack> truth;
    std::filesystem::path world;
    std::map<double, WalkPicture::AnswerInput> answers;  // by frame timestamp
    std::vector<AR::Synth::SyntheticTag> tags;
    std::string tagsOf;  // the block whose tags were read (or tried)
    std::optional<WalkPoint> now;
    std::optional<WalkPicture> shown;
};

}  // namespace Tessel::Vela::Validation
