#include "framestream/deskreplay/ReplayTiles.h"

#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "base/AtomicFile.h"
#include "base/HttpRequest.h"
#include "base/Log.h"
#include "base/UrlText.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/TileMeshGlb.h"
#include "mapscene/TileMeshHolder.h"
#include "service/Network/Asset.h"
#include "service/catalogue/CLS.h"

#include <fmt/format.h>

#include <filesystem>

namespace Tessel::Vela::Validation {

void ReplayTiles::LoadFiles(const std::vector<std::string>& paths) {
    const std::size_t before = failed.size();
    for (const std::string& path : paths) {
        ++listed;
        const auto bytes = Engine::ReadFile(path);
        if (!bytes) {
            failed.push_back(path + ": cannot be read");
            continue;
        }
        if (AddTile(std::filesystem::path(path).stem().string(), path, *bytes)) ++loaded;
    }
    for (std::size_t i = before; i < failed.size(); ++i) Engine::Log::Error("map tile {}", failed[i]);
}

MapScene::TileMeshHolder* ReplayTiles::AddTile(const std::string& blockId, const std::string& source,
                                               std::string_view bytes) {
    try {
        auto mesh = std::make_shared<const MapScene::TileMesh>(
            MapScene::ReadGlbTile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
        auto* tracker = Engine::GameObject::FindObjectOfType<AR::VelaTrackerFrameFilter>(true);
        Engine::GameObject* parent = nullptr;
        if (tracker) parent = tracker->MapHolder()->Hold({.ID = blockId}, MapScene::LocalTransform{})->gameObject();
        Engine::GameObject* tileObject = Engine::GameObject::Create("Tile " + blockId, parent);
        auto* holder = tileObject->AddComponent<MapScene::TileMeshHolder>();
        holder->Mesh = std::move(mesh);
        holder->TileUrl = source;
        return holder;
    } catch (const MapScene::TileMeshError& error) {
        failed.push_back(source + ": " + error.what());
        return nullptr;
    }
}

void ReplayTiles::Download(const Vela::Service::CLSInfo& service, const Vela::Service::NetworkSettings& network,
                           Arrived onArrived) {
    arrived = std::move(onArrived);
    listing = true;
    auto cls = std::make_shared<Vela::Service::CLS>(service, false, network);
    std::weak_ptr<const bool> here = alive;
    cls->GetBlocks(
        [this, here, cls](Optional<std::vector<Vela::Service::BlockClusterData>> clusters,
                          Optional<Vela::Service::Network::PageInfo>) {
            if (here.expired()) return;
            listing = false;
            if (clusters.OnNone()) {
                listingFailed = true;
                Engine::Log::Error("map tiles: the maps of {} cannot be listed", cls->Info.AppID);
                ShowStatus();
                return;
            }
            OnBlocks(clusters.Value());
        },
        Optional<std::string>::CreateNone(), Optional<Vela::Service::Network::PageInfo>::CreateNone());
    ShowStatus();
}

void ReplayTiles::OnBlocks(const std::vector<Vela::Service::BlockClusterData>& clusters) {
    std::weak_ptr<const bool> here = alive;
    for (const auto& cluster : clusters) {
        for (const auto& tile : cluster.Tiles) {
            if (tile.Tile.TvmUrl.empty()) continue;
            // Answers name a block by its storage uuid, so the tile hangs under that.
            const std::string blockId = tile.Tile.UUID.empty() ? cluster.Shell.ID : tile.Tile.UUID;
            const std::string url = tile.Tile.TvmUrl;
            ++listed;
            downloads.push_back(
                Vela::Service::Network::Asset::Get(url, [this, here, blockId, url](const std::string* bytes) {
                    if (!here.expired()) OnTile(blockId, url, bytes);
                }));
        }
    }
    ShowStatus();
}

void ReplayTiles::OnTile(const std::string& blockId, const std::string& url, const std::string* bytes) {
    const std::string shown = Engine::RedactUrl(url);
    ++ended;
    if (bytes == nullptr) {
        failed.push_back(shown + ": cannot be downloaded");
        Engine::Log::Error("map tile {}: cannot be downloaded", shown);
    } else if (MapScene::TileMeshHolder* holder = AddTile(blockId, url, *bytes)) {
        ++loaded;
        if (arrived) arrived(holder);
    } else {
        Engine::Log::Error("map tile {}", failed.back());
    }
    ShowStatus();
}

void ReplayTiles::ShowStatus() {
    if (!statusText) return;
    if (listed == 0 && failed.empty() && !listingFailed) {
        // Nothing to load (yet): say why the view has no mesh and how to get one.
        statusText->SetText(listing ? std::string(ListingText) : std::string(NoTilesText));
        return;
    }
    std::string text = fmt::format("地图网格：已加载 {}/{}", loaded, listed);
    if (!failed.empty()) text += fmt::format("，{} 个无法获取", failed.size());
    if (ended < downloads.size()) text += fmt::format("，{} 个下载中", downloads.size() - ended);
    if (listingFailed) text += "，无法列出服务的地图";
    statusText->SetText(text);
}

}  // namespace Tessel::Vela::Validation
