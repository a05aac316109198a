// tva place FILE [--root-location LAT,LON,ALT]: decodes an annotation document, places it into a block
// holder with the annotation loader of its version, and prints as JSON every placed node (id, name,
// geometry, feature type, world position, rotation, scale), every route (id, its two node ids,
// directed), the held blocks and the log lines the load produced. With --root-location the block root
// starts at that geographic location, so world-parented 0.5 nodes can be placed without a located block.
// A document that cannot be read or decoded, or a load that stops with an error, gives the reason on
// standard error and exit status 1; a stopped load still prints what it placed, with "error" set.
#include "app/Commands.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/NavPointGraphRoute.h"
#include "validation/loaders/AnnotationLoaderV0_3.h"
#include "validation/loaders/AnnotationLoaderV0_4.h"
#include "validation/loaders/AnnotationLoaderV0_5.h"
#include "validation/tva/TvaDecoder.h"
#include "validation/tva/TvaError.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Tva = Tessel::Vela::Tva;
using Engine::GameObject;
using nlohmann::ordered_json;

// The double whose shortest text is the float's shortest text, so 0.1f prints as 0.1.
double Printable(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

ordered_json Vector(const glm::vec3& v) { return ordered_json::array({Printable(v.x), Printable(v.y), Printable(v.z)}); }

ordered_json Quaternion(const glm::quat& q) {
    return ordered_json::array({Printable(q.x), Printable(q.y), Printable(q.z), Printable(q.w)});
}

// "LAT,LON,ALT" → a location; empty when the text is not three numbers.
std::optional<MapScene::Location> ParseLocation(const std::string& text) {
    std::vector<double> numbers;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const double value = std::strtod(item.c_str(), &end);
        if (item.empty() || end != item.c_str() + item.size() || !std::isfinite(value)) return std::nullopt;
        numbers.push_back(value);
    }
    if (numbers.size() != 3 || numbers[0] < -90 || numbers[0] > 90 || numbers[1] < -180 || numbers[1] > 180) {
        return std::nullopt;
    }
    return MapScene::Location{numbers[0], numbers[1], numbers[2]};
}

std::unique_ptr<Tva::ITva> LoadDocument(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "Cannot read " << path << "\n";
        return nullptr;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    try {
        return Tva::TvaDecoder::Decode(std::span<const std::uint8_t>(bytes));
    } catch (const Tva::TvaError& error) {
        std::cerr << error.what() << "\n";
        return nullptr;
    }
}

// Places the document with the loader of its version; throws what the loader throws.
void Place(const Tva::ITva& tva, MapScene::BlockHolder& holder) {
    const auto box = [](const std::string& name) { return GameObject::Create(name); };
    if (const auto* v03 = dynamic_cast<const Tva::v0_3::Tva*>(&tva)) {
        Validation::AnnotationLoaderV0_3::LoadTva(*v03, holder, box);
    } else if (const auto* v04 = dynamic_cast<const Tva::v0_4::Tva*>(&tva)) {
        Validation::AnnotationLoaderV0_4::LoadTva(*v04, holder, box);
    } else if (const auto* v05 = dynamic_cast<const Tva::v0_5::Tva*>(&tva)) {
        Validation::AnnotationLoaderV0_5::LoadTva(
            *v05, holder,
            [](const std::string& name, MapScene::GeometryType, const Optional<std::string>&) {
                return GameObject::Create(name);
            },
            [](bool directed) { return GameObject::Create(directed ? "DirectedRoute" : "UnDirectedRoute"); });
    } else {
        throw Tva::TvaError("Unsupported version: " + tva.GetVersion().ToString());
    }
}

// Adds the held blocks, the placed nodes and the routes to `output`.
void Describe(MapScene::BlockHolder& holder, ordered_json& output) {
    ordered_json blocks = ordered_json::array();
    for (MapScene::BlockController* block : holder.Blocks()) {
        blocks.push_back({{"id", block->Info.ID},
                          {"timestamp", block->Info.Timestamp},
                          {"position", Vector(block->transform()->position())},
                          {"rotation", Quaternion(block->transform()->rotation())}});
    }
    ordered_json nodes = ordered_json::array();
    for (MapScene::AnnotationNode* node : holder.BlockRoot()->AnnotationNodes()) {
        const MapScene::AnnotationNodeInfo& info = node->Info;
        nodes.push_back({{"id", info.ID},
                         {"name", node->gameObject()->name()},
                         {"geometry", std::string(MapScene::NameOf(info.Geometry))},
                         {"featureType", info.FeatureType.OnSome() ? ordered_json(info.FeatureType.Value()) : nullptr},
                         {"position", Vector(node->transform()->position())},
                         {"rotation", Quaternion(node->transform()->rotation())},
                         {"scale", Vector(node->transform()->lossyScale())}});
    }
    ordered_json routes = ordered_json::array();
    for (auto* route : holder.gameObject()->GetComponentsInChildren<MapScene::NavPointGraphRoute>(true)) {
        const MapScene::NavPointGraphRouteInfo& info = route->Info;
        routes.push_back({{"id", info.ID},
                          {"node1", info.Node1 ? ordered_json(info.Node1->Info.ID) : nullptr},
                          {"node2", info.Node2 ? ordered_json(info.Node2->Info.ID) : nullptr},
                          {"directed", info.IsDirected}});
    }
    output["blocks"] = std::move(blocks);
    output["nodes"] = std::move(nodes);
    output["routes"] = std::move(routes);
}

int RunPlace(const std::string& path, const std::string& rootLocationText) {
    std::optional<MapScene::Location> rootLocation;
    if (!rootLocationText.empty()) {
        rootLocation = ParseLocation(rootLocationText);
        if (!rootLocation) {
            std::cerr << "--root-location must be LAT,LON,ALT (degrees, degrees, metres): " << rootLocationText << "\n";
            return 2;
        }
    }
    const auto tva = LoadDocument(path);
    if (!tva) return 1;

    Engine::EngineScope engine;
    auto* holder = GameObject::Create("MapHolder")->AddComponent<MapScene::BlockHolder>();
    if (rootLocation) holder->BlockRoot()->SetLocation(*rootLocation);

    std::optional<std::string> error;
    std::vector<Engine::LogLine> lines;
    {
        // The load's own log lines are part of the output; keep them off standard error meanwhile.
        Engine::LogCapture capture;
        Engine::Log::SetEchoToStandardError(false);
        try {
            Place(*tva, *holder);
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        Engine::Log::SetEchoToStandardError(true);
        lines = capture.lines();
    }

    ordered_json output;
    output["version"] = tva->GetVersion().ToString();
    if (rootLocation) {
        output["rootLocation"] = {rootLocation->latitude, rootLocation->longitude, rootLocation->altitude};
    }
    Describe(*holder, output);
    ordered_json log = ordered_json::array();
    for (const Engine::LogLine& line : lines) {
        log.push_back({{"level", std::string(Engine::ToString(line.level))}, {"text", line.text}});
    }
    output["log"] = std::move(log);
    if (error) output["error"] = *error;
    std::cout << output.dump() << "\n";
    if (error) {
        std::cerr << *error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

void AddTvaPlaceCommand(CLI::App& tva) {
    auto file = std::make_shared<std::string>();
    auto rootLocation = std::make_shared<std::string>();
    CLI::App* place =
        tva.add_subcommand("place", "Place an annotation document with its loader; print nodes, routes and log as JSON");
    place->add_option("FILE", *file, "Annotation document (JSON)")->required();
    place->add_option("--root-location", *rootLocation, "Geographic location of the block root: LAT,LON,ALT");
    place->callback([file, rootLocation] { CommandResult() = RunPlace(*file, *rootLocation); });
}

}  // namespace Tessel::Vela::Toolbox::App
