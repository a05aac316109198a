#include "framestream/deskreplay/ReplayWalk.h"

#include "ar/synth/TagMapFile.h"
#include "base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ShapeGraphic.h"
#include "engine/ui/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace Tessel::Vela::Validation {

namespace {

constexpr Engine::Color Background{0.06f, 0.07f, 0.09f, 0.78f};
constexpr Engine::Color Grid{1.0f, 1.0f, 1.0f, 0.12f};
constexpr Engine::Color PathColour{0.75f, 0.77f, 0.8f, 0.9f};
constexpr Engine::Color TagColour{0.95f, 0.95f, 0.95f, 1.0f};
constexpr Engine::Color NowColour{0.2f, 0.75f, 1.0f, 1.0f};
constexpr float Margin = 0.04f;       // of the graphic, around the picture
constexpr float AnswerRadius = 9.0f;  // canvas units
constexpr float NowRadius = 14.0f;

void SetVisible(Engine::Component* component, bool visible) {
    if (component != nullptr && component->gameObject()->activeSelf() != visible) {
        component->gameObject()->SetActive(visible);
    }
}

}  // namespace

void ReplayWalk::Bind(Engine::ShapeGraphic* shapes, Engine::Text* text) {
    view = shapes;
    caption = text;
    Show();
}

void ReplayWalk::Load(const std::string& recording, const std::filesystem::path& tagWorld) {
    truth.reset();
    answers.clear();
    tags.clear();
    tagsOf.clear();
    now.reset();
    world = tagWorld;
    if (!recording.empty()) {
        try {
            truth = GroundTruthTrack::Load(recording);
        } catch (const std::exception& error) {
            Engine::Log::Warning("no walk picture for {}: {}", recording, error.what());
        }
    }
    Show();
}

void ReplayWalk::LoadTags(const std::string& blockId) {
    if (world.empty() || blockId.empty() || !tagsOf.empty()) return;
    tagsOf = blockId;
    try {
        tags = AR::Synth::TagMapFile::Read(AR::Synth::TagMapFile::PathFor(world, blockId)).tags;
    } catch (const std::exception& error) {
        Engine::Log::Warning("the walk picture shows no tags: {}", error.what());
    }
}

void ReplayWalk::Answer(double timestamp, AR::VelaTrackerLocalizationStatus status, const std::string& blockId) {
    if (!truth) return;
    if (status == AR::VelaTrackerLocalizationStatus::Found) LoadTags(blockId);
    auto& entry = answers[timestamp];
    entry = {answers.size() - 1, timestamp, status, entry.positionCm};
    Show();
}

void ReplayWalk::Error(double timestamp, double positionCm) {
    if (!truth) return;
    const auto found = answers.find(timestamp);
    if (found == answers.end()) return;
    found->second.positionCm = positionCm;
    Show();
}

void ReplayWalk::Clear() {
    answers.clear();
    Show();
}

void ReplayWalk::At(double timestamp) {
    if (!truth || truth->Frames().empty()) return;
    const auto& frames = truth->Frames();
    auto frame = frames.upper_bound(timestamp + 1e-6);
    if (frame != frames.begin()) --frame;
    const WalkPoint point{frame->second.mapPose.position.x, frame->second.mapPose.position.z};
    if (now == point) return;
    now = point;
    Show();
}

void ReplayWalk::Show() {
    shown.reset();
    if (truth) {
        std::vector<WalkPicture::AnswerInput> inputs;
        for (const auto& [timestamp, input] : answers) inputs.push_back(input);
        shown = WalkPicture::Of(*truth, inputs, tags);
    }
    SetVisible(view.Get(), shown.has_value());
    SetVisible(caption.Get(), shown.has_value());
    if (!shown) return;
    if (Engine::ShapeGraphic* shapes = view.Get()) {
        const auto* rect = shapes->gameObject()->GetComponent<Engine::RectTransform>();
        const Engine::Rect area = rect != nullptr ? rect->rect() : Engine::Rect{0, 0, 1, 1};
        Layout(*shown, now, area.height > 0 ? area.width / area.height : 1.0f, *shapes);
    }
    if (Engine::Text* text = caption.Get()) {
        const auto found = std::count_if(shown->answers.begin(), shown->answers.end(), [](const WalkAnswer& a) {
            return a.status == AR::VelaTrackerLocalizationStatus::Found;
        });
        text->SetText(fmt::format("行走路径（俯视，北向上）：{} 个回答，{} 个 Found", shown->answers.size(), found));
    }
}

void ReplayWalk::Layout(const WalkPicture& picture, std::optional<WalkPoint> now, float aspect,
                        Engine::ShapeGraphic& shapes) {
    shapes.Clear();
    shapes.color = Background;
    const float spanX = std::max(picture.max.x - picture.min.x, 1e-3f);
    const float spanZ = std::max(picture.max.z - picture.min.z, 1e-3f);
    // Units of the graphic: x across (0..1 is `aspect` times as long as 0..1 up), so one metre must
    // take the same share of the width times aspect as of the height.
    const float inner = 1.0f - 2.0f * Margin;
    const float metre = std::min(inner * aspect / spanX, inner / spanZ);  // height units per metre
    const float offsetX = (1.0f - spanX * metre / aspect) / 2.0f;
    const float offsetZ = (1.0f - spanZ * metre) / 2.0f;
    const auto at = [&](const WalkPoint& p) {
        return glm::vec2(offsetX + (p.x - picture.min.x) * metre / aspect, offsetZ + (p.z - picture.min.z) * metre);
    };
    for (float x = std::ceil(picture.min.x); x <= picture.max.x; x += 1.0f) {
        shapes.lines.push_back({{at({x, picture.min.z}), at({x, picture.max.z})}, Grid, 1.0f});
    }
    for (float z = std::ceil(picture.min.z); z <= picture.max.z; z += 1.0f) {
        shapes.lines.push_back({{at({picture.min.x, z}), at({picture.max.x, z})}, Grid, 1.0f});
    }
    Engine::ShapeGraphic::Polyline path{{}, PathColour, 2.0f};
    for (const WalkPoint& p : picture.path) path.points.push_back(at(p));
    shapes.lines.push_back(std::move(path));
    for (const WalkTag& tag : picture.tags) {
        shapes.lines.push_back({{at(tag.from), at(tag.to)}, TagColour, 4.0f});
        const WalkPoint inside{tag.centre.x + 0.15f * tag.facing.x, tag.centre.z + 0.15f * tag.facing.z};
        shapes.lines.push_back({{at(tag.centre), at(inside)}, TagColour, 1.5f});
    }
    if (!picture.path.empty()) {
        shapes.dots.push_back({at(picture.path.front()), AnswerRadius, Engine::Color::Clear(), PathColour});
    }
    for (const WalkAnswer& answer : picture.answers) {
        shapes.dots.push_back({at(answer.at), AnswerRadius, answer.colour, Engine::Color::White()});
    }
    if (now) shapes.dots.push_back({at(*now), NowRadius, Engine::Color::Clear(), NowColour});
}

}  // namespace Tessel::Vela::Validation
