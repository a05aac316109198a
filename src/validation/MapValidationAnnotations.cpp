// MapValidationTool, the annotation set: the downloaded document placed under the tracker's map
// holder through the loader of its version, with the node, box and route makers of the scene's
// templates.
#include "validation/MapValidationTool.h"

#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "mapscene/BlockHolder.h"
#include "validation/loaders/AnnotationDocumentLoader.h"
#include "validation/tva/TvaDecoder.h"

#include <stdexcept>

namespace Tessel::Vela::Validation {

bool MapValidationTool::HasIndexSuffix(const std::string& name) {
    // "_\(([0-9]+,\s*)*[0-9]+\)$", scanned by hand: whole numbers separated by commas, white space
    // allowed only after a comma.
    if (name.empty() || name.back() != ')') return false;
    const std::size_t open = name.rfind('(');
    if (open == std::string::npos || open == 0 || name[open - 1] != '_') return false;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t i = open + 1;
    const std::size_t end = name.size() - 1;
    for (;;) {
        const std::size_t start = i;
        while (i < end && isDigit(name[i])) ++i;
        if (i == start) return false;
        if (i == end) return true;
        if (name[i] != ',') return false;
        ++i;
        while (i < end && isSpace(name[i])) ++i;
    }
}

void MapValidationTool::LoadAnnotations(const std::string* bytes) {
    try {
        if (!bytes) throw std::runtime_error("fail to get tva");
        const std::unique_ptr<Tva::ITva> tva = Tva::TvaDecoder::Decode(std::string_view(*bytes));
        if (!mapHolder) throw std::runtime_error("no map holder to place the annotations under");
        LoadAnnotationDocument(
            *tva, *mapHolder,
            [this](const std::string& name, MapScene::GeometryType geometry, const Tessel::Optional<std::string>& f) {
                return MakeNode(name, geometry, f);
            },
            [this](bool directed) { return MakeRoute(directed); });
        annotationReady = Tessel::Optional<bool>::CreateSome(true);
    } catch (const std::exception& error) {
        Engine::Log::Error("{}", error.what());
    }
}

Engine::GameObject* MapValidationTool::MakeNode(const std::string& name, MapScene::GeometryType geometry,
                                                const Tessel::Optional<std::string>& featureType) {
    const Engine::Prefab& shape = geometry == MapScene::GeometryType::Point ? PointNodeTemplate : CubeNodeTemplate;
    Engine::GameObject* copy = shape ? shape.Instantiate() : Engine::GameObject::Create(name);
    copy->SetActive(true);
    copy->SetName(name);
    ++placedNodes;
    if (!annoMaterial) {
        Engine::Renderer* renderer = copy->GetComponent<Engine::Renderer>();
        if (!renderer && copy->childCount() > 0) renderer = copy->GetChild(0)->GetComponent<Engine::Renderer>();
        if (renderer) annoMaterial = renderer->sharedMaterial;
    }
    if (featureType.OnSome() && featureType.Value() == "navPointGraph") return copy;
    if (geometry == MapScene::GeometryType::Cube && AxisTemplate) AxisTemplate.Instantiate(copy)->SetActive(true);
    if (HasIndexSuffix(name) || !NamePanelTemplate) return copy;
    Engine::GameObject* label = NamePanelTemplate.Instantiate(copy);
    label->SetActive(true);
    if (Engine::TextMesh* text = label->GetComponentInChildren<Engine::TextMesh>(true)) {
        text->text = name;
        if (LabelDecorator) LabelDecorator(text->gameObject(), label);
    }
    return copy;
}

Engine::GameObject* MapValidationTool::MakeBox(const std::string& name) {
    return MakeNode(name, MapScene::GeometryType::Cube, {});
}

Engine::GameObject* MapValidationTool::MakeRoute(bool directed) {
    const Engine::Prefab& route = directed ? DirectedRouteTemplate : UnDirectedRouteTemplate;
    Engine::GameObject* copy =
        route ? route.Instantiate() : Engine::GameObject::Create(directed ? "DirectedRoute" : "UnDirectedRoute");
    copy->SetActive(true);
    ++placedRoutes;
    return copy;
}

}  // namespace Tessel::Vela::Validation
