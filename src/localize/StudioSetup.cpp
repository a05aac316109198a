#include "localize/StudioSetup.h"

#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "localize/studio/StudioTool.h"
#include "mapscene/AnnotationNode.h"

#include <regex>

namespace Tessel::Vela::Validation {

Studio::StudioTool* FindUsableStudioTool() {
    Studio::StudioTool* withoutBlocks = nullptr;
    for (Studio::StudioTool* tool : Engine::GameObject::FindObjectsOfType<Studio::StudioTool>()) {
        const auto* space = tool->gameObject()->GetComponent<Studio::ServiceSpace>();
        if (space == nullptr || space->CLS.OnNone()) continue;
        if (tool->gameObject()->GetComponent<Studio::BlockUserSpace>() != nullptr) return tool;
        if (withoutBlocks == nullptr) withoutBlocks = tool;
    }
    return withoutBlocks;
}

namespace {

void CopyPose(const Engine::Transform& from, Engine::Transform& to, bool isLocal) {
    if (isLocal) {
        to.SetLocalPositionAndRotation(from.localPosition(), from.localRotation());
    } else {
        to.SetPositionAndRotation(from.position(), from.rotation());
    }
    to.SetLocalScale(from.localScale());
}

}  // namespace

void SyncTransform(Engine::Transform& target, Engine::Transform& follow, bool isLocal) {
    if (follow.hasChanged) {
        CopyPose(target, follow, isLocal);
        follow.hasChanged = false;
    }
    if (target.hasChanged) {
        CopyPose(target, follow, isLocal);
        target.hasChanged = false;
        follow.hasChanged = false;
    }
}

void AddAnnotationAccessories(Engine::GameObject& root, const Engine::Prefab& axis, const Engine::Prefab& namePanel) {
    static const std::regex numbered(R"(_\(([0-9]+,\s*)*[0-9]+\)$)");
    for (MapScene::AnnotationNode* node : root.GetComponentsInChildren<MapScene::AnnotationNode>(true)) {
        Engine::GameObject* object = node->gameObject();
        const auto* placeholder = object->GetComponent<Studio::AnnotationPlaceholder>();
        if (placeholder == nullptr || !placeholder->Showable) break;
        if (node->Info.FeatureType.OnSome() && !node->Info.FeatureType.Value().empty()) continue;
        if (NameOf(node->Info.Geometry).empty() && axis) axis.Instantiate(object);
        if (std::regex_search(object->name(), numbered) || !namePanel) continue;
        Engine::GameObject* panel = namePanel.Instantiate(object);
        if (auto* text = panel->GetComponentInChildren<Engine::TextMesh>(true)) text->text = object->name();
    }
}

}  // namespace Tessel::Vela::Validation
