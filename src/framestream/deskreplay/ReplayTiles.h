// ReplayTiles: the map's mesh tiles for the desk replay. Tiles given as .glb files (named after their
// block) are read when the replay wakes, before the toolbar starts; with a localization service, the
// tiles its maps list (TvmUrl) are downloaded too and handed on as they arrive. Each tile is held
// under the session's map holder as a child of its block ("Tile <block id>"), so it moves with the
// located map. A tile that cannot be had is logged and counted; the replay goes on. The text
// "TileStatus" says how far it got ("地图网格：已加载 1/6，3 个无法获取，2 个下载中"), that the maps are
// being listed, or, with no tile given and no service, how to give them.
//
// Ownership: a member of DeskReplay; keeps its downloads; the tile objects belong to the scene.
// Download answers that arrive after it went are dropped. Thread affinity: main thread.
#pragma once

#include "engine/scene/Ref.h"
#include "service/NetworkSettings.h"
#include "service/blocks/BlockClusterData.h"
#include "service/catalogue/CLSInfo.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Engine {
class HttpRequest;
class Text;
}  // namespace Tessel::Engine
namespace Tessel::MapScene {
class TileMeshHolder;
}

namespace Tessel::Vela::Validation {

class ReplayTiles {
public:
    // Short enough for the bar's right column in the smallest window.
    static constexpr const char* NoTilesText = "地图网格：未给出 --tile";
    static constexpr const char* ListingText = "地图网格：正在列出地图…";

    // A downloaded tile was placed.
    using Arrived = std::function<void(MapScene::TileMeshHolder*)>;

    void Bind(Engine::Text* status) { statusText = status; }
    void LoadFiles(const std::vector<std::string>& paths);
    // Lists the service's maps and downloads their tiles (signed in already).
    void Download(const Vela::Service::CLSInfo& service, const Vela::Service::NetworkSettings& network,
                  Arrived arrived);
    // Tiles that could not be had, with the reason.
    const std::vector<std::string>& failures() const { return failed; }
    std::size_t listedCount() const { return listed; }
    std::size_t loadedCount() const { return loaded; }
    bool listingFailedOnce() const { return listingFailed; }
    void ShowStatus();

private:
    void OnBlocks(const std::vector<Vela::Service::BlockClusterData>& clusters);
    void OnTile(const std::string& blockId, const std::string& url, const std::string* bytes);
    // Places a tile under its block of the map holder; the holder, or nullptr when the bytes are no tile.
    MapScene::TileMeshHolder* AddTile(const std::string& blockId, const std::string& source, std::string_view bytes);

    Engine::Ref<Engine::Text> statusText;
    Arrived arrived;
    std::vector<std::shared_ptr<Engine::HttpRequest>> downloads;
    std::vector<std::string> failed;
    std::size_t listed = 0;
    std::size_t loaded = 0;
    std::size_t ended = 0;  // downloads that ended, well or not
    bool listingFailed = false;
    bool listing = false;  // the service's maps are asked for, no answer yet
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);  // answers check it is still here
};

}  // namespace Tessel::Vela::Validation
