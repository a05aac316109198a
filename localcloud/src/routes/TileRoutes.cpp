// Map mesh tiles: the files behind the `tvmUrl` addresses of the world's blocks and cluster maps.
// A tile is served only when some block or map of the world lists exactly its download address, and
// then from "tiles/<file name>" in the world folder (read at request time, so a world written while
// the server runs is served as it is now). Every other name is 404, so no path outside that folder
// can be reached.
#include "routes/Replies.h"
#include "routes/Routes.h"

#include <fstream>
#include <set>
#include <sstream>

namespace Tessel::Vela::LocalCloud {

namespace {

// The file names of the tile addresses the world lists on its download host.
std::set<std::string> ListedTiles(const World& world) {
    const std::string prefix = "https://" + world.Hosts.Download + "/tiles/";
    std::set<std::string> names;
    auto add = [&](const std::string& url) {
        if (url.rfind(prefix, 0) != 0) return;
        const std::string name = url.substr(prefix.size());
        if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") names.insert(name);
    };
    for (const auto& service : world.BlockServices) {
        for (const auto& block : service.Blocks) {
            add(block.TvmUrl);
            for (const auto& map : block.ClusterMaps) add(map.TvmUrl);
        }
    }
    return names;
}

}  // namespace

void RegisterTileRoutes(Router& router, ServiceContext& context) {
    auto listed = std::make_shared<const std::set<std::string>>(ListedTiles(context.TheWorld));
    const std::filesystem::path folder = context.TheWorld.Folder / "tiles";
    router.Add(HostKind::Download, "GET", "/tiles/{}", [listed, folder](const Exchange& exchange) {
        const std::string& name = exchange.PathParameters.at(0);
        if (!listed->contains(name)) return PlainError(404, "not found");
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) return PlainError(404, "not found");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        Reply reply;
        reply.Body = bytes.str();
        reply.ContentType = "model/gltf-binary";
        return reply;
    });
}

}  // namespace Tessel::Vela::LocalCloud
