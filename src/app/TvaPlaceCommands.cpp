// tva place FILE [--root-location LAT,LON,ALT]: decodes an annotation document, places it into a block
// holder with the annotation loader of its version, and prints as JSON every placed node (id, name,
// geometry, feature type, world position, rotation, scale), every route (id, its two node ids,
// directed), the held blocks and the log lines the load produced. With --root-location the block root
// starts at that geographic location, so world-parented 0.5 nodes can be placed without a located block.
// A document that cannot be read or decoded, or a load that stops with an error, gives the reason on
// standard error and exit status 1; a stopped load still prints what it placed, with "error" set.
#include "app/Commands.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "base/JsonWriter.h"
#include "base/Log.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/NavPointGraphRoute.h"
#include "mapscene/LocationText.h"
#include "validation/loaders/AnnotationDocumentLoader.h"
#include "validation/tva/TvaError.h"
#include "validation/tva/TvaFile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Tva = Tessel::Vela::Tva;
using Engine::GameObject;

// The double whose shortest text is the float's shortest text, so 0.1f prints as 0.1.
double Printable(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

void WriteVector(Engine::JsonWriter& json, const glm::vec3& v) {
    json.BeginArray().Double(Printable(v.x)).Double(Printable(v.y)).Double(Printable(v.z)).EndArray();
}

void WriteQuaternion(Engine::JsonWriter& json, const glm::quat& q) {
    json.BeginArray().Double(Printable(q.x)).Double(Printable(q.y)).Double(Printable(q.z)).Double(Printable(q.w));
    json.EndArray();
}

std::unique_ptr<Tva::ITva> LoadDocument(const std::string& path) {
    try {
        return Tva::LoadTvaFile(path);
    } catch (const Tva::TvaError& error) {
        throw CommandFailure(error.what());
    }
}

// Places the document with the loader of its version; throws what the loader throws.
void Place(const Tva::ITva& tva, MapScene::BlockHolder& holder) {
    Validation::LoadAnnotationDocument(
        tva, holder,
        [](const std::string& name, MapScene::GeometryType, const Optional<std::string>&) {
            return GameObject::Create(name);
        },
        [](bool directed) { return GameObject::Create(directed ? "DirectedRoute" : "UnDirectedRoute"); });
}

// Writes the members "blocks", "nodes" and "routes": the held blocks, the placed nodes and the routes.
void Describe(MapScene::BlockHolder& holder, Engine::JsonWriter& json) {
    json.Key("blocks").BeginArray();
    for (MapScene::BlockController* block : holder.Blocks()) {
        json.BeginObject();
        json.Key("id").String(block->Info.ID);
        json.Key("timestamp").String(block->Info.Timestamp);
        json.Key("position");
        WriteVector(json, block->transform()->position());
        json.Key("rotation");
        WriteQuaternion(json, block->transform()->rotation());
        json.EndObject();
    }
    json.EndArray();
    json.Key("nodes").BeginArray();
    for (MapScene::AnnotationNode* node : holder.BlockRoot()->AnnotationNodes()) {
        const MapScene::AnnotationNodeInfo& info = node->Info;
        json.BeginObject();
        json.Key("id").String(info.ID);
        json.Key("name").String(node->gameObject()->name());
        json.Key("geometry").String(MapScene::NameOf(info.Geometry));
        json.Key("featureType");
        if (info.FeatureType.OnSome()) {
            json.String(info.FeatureType.Value());
        } else {
            json.Null();
        }
        json.Key("position");
        WriteVector(json, node->transform()->position());
        json.Key("rotation");
        WriteQuaternion(json, node->transform()->rotation());
        json.Key("scale");
        WriteVector(json, node->transform()->lossyScale());
        json.EndObject();
    }
    json.EndArray();
    json.Key("routes").BeginArray();
    for (auto* route : holder.gameObject()->GetComponentsInChildren<MapScene::NavPointGraphRoute>(true)) {
        const MapScene::NavPointGraphRouteInfo& info = route->Info;
        json.BeginObject();
        json.Key("id").String(info.ID);
        for (const auto& [key, end] : {std::pair{"node1", info.Node1}, std::pair{"node2", info.Node2}}) {
            json.Key(key);
            if (end) {
                json.String(end->Info.ID);
            } else {
                json.Null();
            }
        }
        json.Key("directed").Bool(info.IsDirected);
        json.EndObject();
    }
    json.EndArray();
}

void RunPlace(const std::string& path, const std::string& rootLocationText) {
    std::optional<MapScene::Location> rootLocation;
    if (!rootLocationText.empty()) {
        rootLocation = MapScene::ParseLocationText(rootLocationText, MapScene::AltitudeIs::Required);
        if (!rootLocation) {
            throw CommandUsageError("--root-location must be LAT,LON,ALT (degrees, degrees, metres): " +
                                    rootLocationText);
        }
    }
    const auto tva = LoadDocument(path);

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

    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("version").String(tva->GetVersion().ToString());
    if (rootLocation) {
        json.Key("rootLocation").BeginArray();
        json.Double(rootLocation->latitude).Double(rootLocation->longitude).Double(rootLocation->altitude);
        json.EndArray();
    }
    Describe(*holder, json);
    json.Key("log").BeginArray();
    for (const Engine::LogLine& line : lines) {
        json.BeginObject().Key("level").String(Engine::ToString(line.level)).Key("text").String(line.text).EndObject();
    }
    json.EndArray();
    if (error) json.Key("error").String(*error);
    json.EndObject();
    std::cout << json.text() << "\n";
    // A stopped load still printed what it placed.
    if (error) throw CommandFailure(*error);
}

}  // namespace

void AddTvaPlaceCommand(CLI::App& tva) {
    auto file = std::make_shared<std::string>();
    auto rootLocation = std::make_shared<std::string>();
    CLI::App* place = tva.add_subcommand(
        "place", "Place an annotation document with its loader; print nodes, routes and log as JSON");
    place->add_option("FILE", *file, "Annotation document (JSON)")->required();
    place->add_option("--root-location", *rootLocation, "Geographic location of the block root: LAT,LON,ALT");
    place->footer(
        "Exit status: 0 when the whole document was placed; 1 when it cannot be read or decoded, or when "
        "the load stops with an error (what was placed is still printed, with \"error\" set).");
    place->callback([file, rootLocation] { RunPlace(*file, *rootLocation); });
}

}  // namespace Tessel::Vela::Toolbox::App
