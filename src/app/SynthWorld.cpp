#include "app/SynthWorld.h"

#include "ar/synth/SyntheticRecording.h"
#include "ar/tracker/LocalizationAlignmentFile.h"
#include "engine/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Tessel::Vela::Toolbox::App {
namespace {

using nlohmann::json;

json ReadWorldFile(const std::filesystem::path& path) {
    std::string reason;
    const std::optional<std::string> text = Engine::ReadFile(path, &reason);
    if (!text) throw std::runtime_error(path.string() + ": " + reason);
    try {
        return json::parse(*text);
    } catch (const json::exception& error) {
        throw std::runtime_error(path.string() + ": not JSON: " + error.what());
    }
}

// The display name of a block as the world's block storage services list it; empty when none does.
std::string BlockName(const std::filesystem::path& world, const std::string& blockId) {
    const std::filesystem::path path = world / "blockservices.json";
    if (!std::filesystem::exists(path)) return {};
    const json storages = ReadWorldFile(path);
    if (!storages.is_array()) return {};
    for (const json& storage : storages) {
        const auto blocks = storage.find("blocks");
        if (blocks == storage.end() || !blocks->is_array()) continue;
        for (const json& block : *blocks) {
            if (block.value("uuid", std::string()) == blockId) return block.value("name", std::string());
        }
    }
    return {};
}

}  // namespace

SyntheticAlignmentTarget FindSyntheticAlignmentTarget(const std::filesystem::path& world, const std::string& appId) {
    const std::filesystem::path servicesPath = world / "services.json";
    const json services = ReadWorldFile(servicesPath);
    if (!services.is_array()) throw std::runtime_error(servicesPath.string() + ": not a list of services");
    const json* service = nullptr;
    for (const json& entry : services) {
        if (entry.is_object() && entry.value("uuid", std::string()) == appId) service = &entry;
    }
    if (service == nullptr) throw std::runtime_error("the world " + world.string() + " has no service " + appId);
    const auto maps = service->find("maps");
    if (maps == service->end() || !maps->is_array() || maps->empty() || !maps->front().contains("uuid")) {
        throw std::runtime_error("service " + appId + " of the world " + world.string() + " has no map");
    }

    SyntheticAlignmentTarget target;
    target.appId = appId;
    target.blockId = maps->front()["uuid"].get<std::string>();
    target.blockName = BlockName(world, target.blockId);
    return target;
}

std::filesystem::path WriteSyntheticAlignment(const std::filesystem::path& world, const SyntheticAlignmentTarget& target,
                                              const std::filesystem::path& stream,
                                              const std::vector<AR::SensorReadings>& readings) {
    AR::LocalizationAlignment alignment;
    alignment.appId = target.appId;
    alignment.recording = stream.filename().string();
    alignment.mapFromTracking = AR::Synth::SyntheticRecording::MapFromTracking(AR::Synth::SyntheticCameraPath{});
    alignment.blocks = {{target.blockId, target.blockName, AR::Pose{}}};
    alignment.frameTimestamps.reserve(readings.size());
    for (const AR::SensorReadings& entry : readings) alignment.frameTimestamps.push_back(entry.frameTimestamp);
    return AR::LocalizationAlignmentFile::Write(world, stream.stem().string() + ".json", alignment);
}

}  // namespace Tessel::Vela::Toolbox::App
