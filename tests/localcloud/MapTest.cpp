/*
 * Checks how an in-process cloud lists maps and describes blocks, through signed GET requests.
 * MapList asks an application's service for its maps, in the form of either API generation, while
 * Blocks asks the storage service that holds them. The tests compare the page numbers, field names
 * and merged clusters of both views, and see which hosts and paths are refused. They rely on the
 * contents of the sample world, so adding a block there changes the expected counts.
 */
#include "CloudTestSupport.h"

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

class MapTest : public InProcessCloud {
protected:
    // A null searchParam leaves the parameter out altogether. When it is given, it joins the
    // entries before Sign, so the signature covers it too.
    HttpResult MapList(const std::string& host, const std::string& path, const char* app, int pageNo, int limit,
                       const std::string* searchParam = nullptr) {
        Entries entries = {{"apiKey", DemoApiKey},
                           {"appId", app},
                           {"pageNo", std::to_string(pageNo)},
                           {"limit", std::to_string(limit)}};
        if (searchParam) entries.emplace_back("searchParam", *searchParam);
        return client->Get(host + path + "?" + Query(Sign(entries)));
    }
    // The extra entries are appended before signing. The application is fixed to the storage
    // service, and the host can be replaced to try the same request elsewhere.
    HttpResult Blocks(const std::string& path, Entries extra, const std::string& host = BlocksHost()) {
        Entries entries = {{"apiKey", DemoApiKey}, {"appId", CampusBlocksApp}};
        entries.insert(entries.end(), extra.begin(), extra.end());
        return client->Get(host + path + "?" + Query(Sign(entries)));
    }
};

// The merged cluster appears in both views: third in the Lobby's list and fifth, as the last one,
// in the storage service's own list.
const std::string ClusterUuid = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1c00";

TEST_F(MapTest, ApiThreeListDescribesBlocksAndMergedClusters) {
    auto result = MapList(LobbyHost(), "/cls/v4/list", LobbyApp, 1, 10);
    ASSERT_EQ(result.Status, 200) << result.Body;
    auto body = result.JsonBody()["result"];
    ASSERT_EQ(body["blocks"].size(), 4u);
    EXPECT_EQ(body["page"], (Json{{"total", 4}, {"pageSize", 10}, {"pageNum", 1}, {"pages", 1}}));
    const auto& atrium = body["blocks"][0];
    EXPECT_EQ(atrium["type"], "block");
    EXPECT_EQ(atrium["spatialmapAppId"], CampusBlocksApp);
    EXPECT_EQ(atrium["blockMapId"], "m-atrium");
    // A plain block still has the "cluster" member, as empty text and not as an array or null.
    EXPECT_EQ(atrium["cluster"], "");
    for (const char* key : {"blockUuid", "blockName", "blockCreated", "blockModified", "mapVersion", "meta",
                            "clusterMaps", "auxiliaryId", "tvmUrl"})
        EXPECT_TRUE(atrium.contains(key)) << key;
    const auto& cluster = body["blocks"][2];
    EXPECT_EQ(cluster["type"], "merged-cluster");
    EXPECT_EQ(cluster["blockUuid"], ClusterUuid);
    // "cluster" is text holding a JSON array of auxiliary ids, the first block first.
    ASSERT_TRUE(cluster["cluster"].is_string());
    // The text has to be parsed once more. The comparison depends on the order, and aux-east-2 is
    // expected in front although its number is not the lowest.
    EXPECT_EQ(Json::parse(cluster["cluster"].get<std::string>()),
              Json::array({"aux-east-2", "aux-east-1", "aux-east-3"}));
    ASSERT_EQ(cluster["clusterMaps"].size(), 3u);
    for (const char* key :
         {"type", "blockMapId", "blockName", "blockCreated", "blockModified", "auxiliaryId", "tvmUrl"})
        EXPECT_TRUE(cluster["clusterMaps"][0].contains(key)) << key;
    EXPECT_FALSE(cluster["meta"].get<std::string>().empty());
}

TEST_F(MapTest, ApiTwoListUsesItsOwnForm) {
    auto result = MapList("https://cls-api.vela.example", "/cls/map/list", LegacyApp, 1, 1);
    ASSERT_EQ(result.Status, 200) << result.Body;
    auto body = result.JsonBody()["result"];
    // This form calls the page members size and current where the newer one has pageSize and
    // pageNum. Two maps at one per page make two pages.
    EXPECT_EQ(body["page"], (Json{{"total", 2}, {"size", 1}, {"current", 1}, {"pages", 2}}));
    ASSERT_EQ(body["results"].size(), 1u);
    const auto& map = body["results"][0];
    // Spelled with a capital M here, while the newer list writes spatialmapAppId. A client reading
    // one form would miss the member in the other.
    EXPECT_EQ(map["spatialMapAppId"], CampusBlocksApp);
    EXPECT_EQ(map["mapId"], "m-atrium");
    for (const char* key : {"auxiliaryId", "name", "tvmUrl", "modified"}) EXPECT_TRUE(map.contains(key)) << key;
}

TEST_F(MapTest, EachApiGenerationServesOnlyItsListForm) {
    EXPECT_EQ(MapList(LobbyHost(), "/cls/map/list", LobbyApp, 1, 10).Status, 404);
    EXPECT_EQ(MapList("https://cls-api.vela.example", "/cls/v4/list", LegacyApp, 1, 10).Status, 404);
}

TEST_F(MapTest, SearchParamFiltersByAnyOfItsMembers) {
    struct Case {
        std::string Filter;
        std::vector<std::string> Names;
    };
    // Puts the same text into all four members. A block counts as found when one of them matches,
    // so "Corr" returns Corridor through its name although it is not the block's map id. Building
    // the filter with Json also takes care of escaping quotes.
    auto search = [](const std::string& text) {
        return Json{{"name", text}, {"mapId", text}, {"tag", text}, {"auxiliaryId", text}}.dump();
    };
    const Case cases[] = {
        {search("Corr"), {"Corridor"}},
        {search("\"north\""), {"Roof \"north\""}},  // a quote travels escaped in the JSON text
        {search("wing"), {"East wing"}},            // found by its tag
        {search("nothing-like-this"), {}},
        {Json{{"mapId", "m-atrium"}}.dump(), {"Atrium"}},
    };
    for (const auto& c : cases) {
        auto result = MapList(LobbyHost(), "/cls/v4/list", LobbyApp, 1, 10, &c.Filter);
        ASSERT_EQ(result.Status, 200) << c.Filter << ": " << result.Body;
        std::vector<std::string> names;
        // The parsed body needs a name of its own. Looping straight over a member of the temporary
        // would leave the loop with a reference into a destroyed object.
        auto body = result.JsonBody();
        for (const auto& block : body["result"]["blocks"]) names.push_back(block["blockName"]);
        EXPECT_EQ(names, c.Names) << c.Filter;
    }
    const std::string broken = "{not json";
    // A filter that is not JSON is refused; it neither matches nothing nor is ignored.
    EXPECT_EQ(MapList(LobbyHost(), "/cls/v4/list", LobbyApp, 1, 10, &broken).Status, 400);
}

TEST_F(MapTest, BlockListPagesTheStorageServicesBlocks) {
    auto first = Blocks("/block/v3/list", {{"pageNum", "1"}, {"pageSize", "2"}});
    ASSERT_EQ(first.Status, 200) << first.Body;
    auto body = first.JsonBody()["result"];
    // Five blocks at two per page round up to three pages, so the last page holds a single block.
    EXPECT_EQ(body["page"], (Json{{"pageNum", 1}, {"pageSize", 2}, {"total", 5}, {"pages", 3}}));
    EXPECT_EQ(body["blocks"].size(), 2u);
    auto last = Blocks("/block/v3/list", {{"pageNum", "3"}, {"pageSize", "2"}}).JsonBody()["result"];
    ASSERT_EQ(last["blocks"].size(), 1u);
    EXPECT_EQ(last["blocks"][0]["uuid"], ClusterUuid);
}

TEST_F(MapTest, BlockInfoOfAMergedClusterCarriesItsMapsWithPosesAddresses) {
    auto result = Blocks("/block/v3/" + ClusterUuid, {});
    ASSERT_EQ(result.Status, 200) << result.Body;
    auto info = result.JsonBody()["result"];
    EXPECT_EQ(info["type"], "merged-cluster");
    EXPECT_EQ(info["appKey"], CampusBlocksApp);
    EXPECT_EQ(info["uuid"], ClusterUuid);
    ASSERT_EQ(info["clusterMaps"].size(), 3u);
    for (const auto& map : info["clusterMaps"]) {
        EXPECT_FALSE(map["uuid"].get<std::string>().empty());
        EXPECT_FALSE(map["panoPosesUrl"].get<std::string>().empty());
        // The time of change must be a whole number in the JSON, not text and not a fraction.
        EXPECT_TRUE(map["modified"].is_number_integer());
    }
    for (const char* key : {"mapId", "name", "mapVersion", "created", "modified", "meta", "cluster", "auxiliaryId",
                            "tvmUrl", "panoPosesUrl"})
        EXPECT_TRUE(info.contains(key)) << key;
    EXPECT_EQ(Blocks("/block/v3/unknown-block", {}).Status, 404);
}

TEST_F(MapTest, BlockRequestsNeedABlockStorageHostOfApiThreeOrMore) {
    // The path and the parameters stay the same as in the request that succeeds below, so the host
    // name alone causes these refusals. The third host carries a v3 as well, which shows that the
    // number by itself is not enough.
    for (const char* host :
         {"https://armap-api.vela.example", "https://armapv2-api.vela.example", "https://clsv3-api.vela.example"}) {
        auto result = Blocks("/block/v3/" + ClusterUuid, {}, host);
        EXPECT_EQ(result.Status, 404) << host;
    }
    EXPECT_EQ(Blocks("/block/v3/" + ClusterUuid, {}, "https://armapv4-api.vela.example").Status, 200);
}

TEST_F(MapTest, PanoramaAddressOfABlockFrame) {
    auto result = Blocks("/block/v3/pano", {{"blockUuid", ClusterUuid}, {"poseKey", "17"}});
    ASSERT_EQ(result.Status, 200) << result.Body;
    auto body = result.JsonBody();
    // Here "result" is the address itself as text, not an object as in the other answers.
    ASSERT_TRUE(body["result"].is_string());
    EXPECT_EQ(body["result"], "https://download.vela.example/pano/" + ClusterUuid + "/17.jpg");
    // A missing poseKey is a malformed request and gives 400. The next request is complete but
    // names an unknown block, which gives 404.
    EXPECT_EQ(Blocks("/block/v3/pano", {{"blockUuid", ClusterUuid}}).Status, 400);
    EXPECT_EQ(Blocks("/block/v3/pano", {{"blockUuid", "nope"}, {"poseKey", "1"}}).Status, 404);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
