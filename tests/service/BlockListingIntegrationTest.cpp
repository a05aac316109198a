// The map block listing against vela-localcloud: map lists of both API forms, block information
// completion in answer order, cluster order, filters, block storage pages and panoramas.
#include "service/CloudFixture.h"

#include "service/blocks/BlockRequests.h"
#include "service/blocks/Blocks.h"
#include "service/catalogue/CLS.h"
#include "service/catalogue/DevCenter.h"

namespace Tessel::Vela::Service::Testing {
namespace {

using Network::PageInfo;
using Network::StartPageInfo;

// Identifiers known to the test cloud. The first three belong to single blocks, EastWingUuid to a
// merged cluster of three tiles.
const std::string AtriumUuid = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";
const std::string CorridorUuid = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02";
const std::string RoofUuid = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a04";
const std::string EastWingUuid = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1c00";
// A service that has no maps at all.
const std::string TestBenchAppId = "5e0f3a8c-1b6d-4a27-8c94-d3e2f1a0b9c8";

class BlockListingTest : public CloudTest {
protected:
    // apiVer decides the form of the listing: "3.0" asks /cls/v4/list and then for the information
    // of each block, "2.0" asks /cls/map/list alone. version is the version of the service itself,
    // which the 2.0 form checks too.
    CLSInfo Service(const std::string& appId, const std::string& apiVer, const std::string& version) const {
        CLSInfo info("", apiVer, Server().Settings().apiDomainSuffix);
        info.Access = DemoAccess();
        info.AppID = appId;
        info.VersionString = version;
        return info;
    }

    // Describes the block storage app directly, without a service in between. The default is the
    // version that block requests need; "2.0" is passed to provoke their refusal.
    BlocksInfo CampusMaps(const std::string& apiVer = "3.0") const {
        BlocksInfo info("", apiVer, Server().Settings().apiDomainSuffix);
        info.Access = DemoAccess();
        info.AppID = BlocksAppId;
        info.VersionString = "4.0";
        return info;
    }

    // calls lets a test check that the callback came exactly once. For records, none stands for a
    // failed listing and an empty list for a listing that worked but had nothing to show.
    struct Listing {
        int calls = 0;
        Optional<std::vector<BlockClusterData>> records;
        Optional<PageInfo> page;
    };

    Listing GetBlocks(const CLSInfo& info, Optional<std::string> filter = Optional<std::string>::CreateNone(),
                      bool isStudio = false) {
        Listing listing;
        // This object is a temporary, gone before Pump() starts, so the exchange must not depend
        // on it. The callback writes to the local listing by reference and therefore has to come
        // before the function returns.
        CLS(info, isStudio, ServerSettings())
            .GetBlocks(
                [&](auto records, auto page) {
                    listing.records = records;
                    listing.page = page;
                    ++listing.calls;
                },
                filter, Optional<PageInfo>::CreateNone());
        EXPECT_TRUE(Pump([&] { return listing.calls > 0; }));
        return listing;
    }

    // Keeps the order of the records, since callers compare whole lists as well as single names.
    static std::vector<std::string> Names(const std::vector<BlockClusterData>& records) {
        std::vector<std::string> names;
        for (const auto& record : records) names.push_back(record.Block.Name);
        return names;
    }
};

TEST_F(BlockListingTest, LobbyMapsAreDescribedByTheirBlockInformation) {
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"));
    EXPECT_EQ(listing.calls, 1);
    ASSERT_TRUE(listing.records.OnSome());
    ASSERT_EQ(listing.records.Value().size(), 4u);
    ASSERT_TRUE(listing.page.OnSome());
    EXPECT_EQ(listing.page.Value().Total, 4);
    EXPECT_EQ(listing.page.Value().No, 1);

    // Records stand in the order in which their answers came, which can differ from run to run, so
    // they are recognised by id and not by position.
    for (const auto& record : listing.records.Value()) {
        // The app that stores the block, not the Lobby service whose list named it; the block
        // information requests checked below use the same id.
        EXPECT_EQ(record.Shell.AppID, BlocksAppId);
        if (record.Shell.ID == AtriumUuid) {
            EXPECT_EQ(record.Shell.Type, ShellType::Block);
            EXPECT_EQ(record.Shell.Version, "7 (stable)");
            EXPECT_EQ(record.Block.ID, "m-atrium");
            EXPECT_EQ(record.Block.Timestamp, "2023-09-18T01:20:00Z");
            ASSERT_EQ(record.Tiles.size(), 1u);
            EXPECT_EQ(record.Tiles[0].Tile.ID, "aux-atrium");
            EXPECT_EQ(record.Tiles[0].Tile.UUID, AtriumUuid);
            EXPECT_NE(record.Tiles[0].Tile.TrajectoryUrl.find("/pano/"), std::string::npos);
            // A single block has one tile, and its shell takes over that tile's trajectory
            // address.
            EXPECT_EQ(record.Shell.TrajectoryUrl, record.Tiles[0].Tile.TrajectoryUrl);
        }
        if (record.Shell.ID == RoofUuid) {
            EXPECT_EQ(record.Shell.Version, "9") << "esm2-9 is not in the table: the prefix is dropped";
        }
        if (record.Shell.ID == EastWingUuid) {
            EXPECT_EQ(record.Shell.Type, ShellType::MergedCluster);
            EXPECT_TRUE(record.Shell.Meta.OnSome());
            std::vector<std::string> tiles;
            for (const auto& tile : record.Tiles) tiles.push_back(tile.Block.Name);
            EXPECT_EQ(tiles, (std::vector<std::string>{"East 2", "East 1", "East 3"}))
                << "the cluster's first block first, then by creation time";
            for (const auto& tile : record.Tiles) {
                EXPECT_FALSE(tile.Tile.UUID.empty()) << tile.Block.Name;
                EXPECT_FALSE(tile.Tile.TrajectoryUrl.empty()) << tile.Block.Name;
            }
        }
    }
    const auto list = NewRequests("/cls/v4/list");
    ASSERT_EQ(list.size(), 1u);
    // Arrays compare in order, so this fixes the sequence of the parameters as well as their
    // names, with the signature last.
    EXPECT_EQ(list[0]["queryKeys"],
              nlohmann::json::array({"apiKey", "appId", "pageNo", "limit", "timestamp", "signature"}));
    // No page was given, so the whole list is asked for at once: the limit is the largest 32-bit
    // signed integer.
    EXPECT_EQ(list[0]["query"]["limit"], "2147483647");
    const auto infos = NewRequests("/block/v3/");
    // One request for each of the four records; the cluster too is described by a single answer,
    // not by one for each tile.
    ASSERT_EQ(infos.size(), 4u);
    for (const auto& info : infos) {
        EXPECT_EQ(info["host"], "armapv3" VELA_API_DOMAIN_SUFFIX);
        EXPECT_EQ(info["query"]["appId"], BlocksAppId);
        EXPECT_EQ(info["queryKeys"], nlohmann::json::array({"apiKey", "appId", "timestamp", "signature"}));
    }
}

TEST_F(BlockListingTest, ListIsInAnswerOrder) {
    // Only Atrium's information is held back, by 300 ms, so the other three answers overtake it
    // whatever place it has in the map list.
    SetFaults({{"kind", "latency"}, {"pathPrefix", "/block/v3/" + AtriumUuid}, {"latencyMs", 300}});
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"));
    ASSERT_TRUE(listing.records.OnSome());
    ASSERT_EQ(listing.records.Value().size(), 4u);
    EXPECT_EQ(listing.records.Value().back().Shell.ID, AtriumUuid) << "the slowest answer comes last";
}

TEST_F(BlockListingTest, FailedBlockInformationLeavesThatBlockOut) {
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/block/v3/" + CorridorUuid},
               {"status", 404},
               {"body", R"({"statusCode": 404, "msg": "no such block"})"}});
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"));
    EXPECT_EQ(listing.calls, 1);
    ASSERT_TRUE(listing.records.OnSome());
    const auto names = Names(listing.records.Value());
    // Four maps less the failed one. The count alone would not tell which is missing, hence the
    // check by name after it.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Corridor"), 0);
    // The log line joins the status code and the msg of the answer's body.
    EXPECT_TRUE(log->Contains("404: no such block"));
}

TEST_F(BlockListingTest, EveryBlockInformationFailingStillCallsBack) {
    SetFaults({{"kind", "close"}, {"pathPrefix", "/block/v3/"}});
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"));
    EXPECT_EQ(listing.calls, 1);
    // An empty list, not none: the map list itself succeeded, which is also why its page is still
    // reported.
    ASSERT_TRUE(listing.records.OnSome());
    EXPECT_TRUE(listing.records.Value().empty());
    EXPECT_TRUE(listing.page.OnSome());
}

TEST_F(BlockListingTest, UnknownBlockTypeIsLoggedAndLeftOut) {
    // A map list naming one block of an unknown type beside a good one.
    const nlohmann::json blocks = nlohmann::json::array(
        {{{"type", "mesh"}, {"blockUuid", AtriumUuid}, {"spatialmapAppId", BlocksAppId}, {"blockName", "Atrium"}},
         {{"type", "block"},
          {"blockUuid", CorridorUuid},
          {"spatialmapAppId", BlocksAppId},
          {"blockName", "Corridor"}}});
    const nlohmann::json answer = {
        {"statusCode", 0},
        {"result", {{"blocks", blocks}, {"page", {{"total", 2}, {"pageSize", 10}, {"pageNum", 1}, {"pages", 1}}}}}};
    // Here the fault serves to replace an answer: with status 200 the body is read as if the cloud
    // had sent it.
    SetFaults({{"kind", "error"}, {"pathPrefix", "/cls/v4/list"}, {"status", 200}, {"body", answer.dump()}});
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"));
    EXPECT_EQ(listing.calls, 1);
    ASSERT_TRUE(listing.records.OnSome());
    // The unknown type costs only its own entry; the good block beside it is still looked up and
    // returned.
    EXPECT_EQ(Names(listing.records.Value()), std::vector<std::string>{"Corridor"});
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "Unsupported block type：mesh, please upgrade Vela Studio!"));
}

TEST_F(BlockListingTest, UnknownBlockTypeInBlockInformationIsLeftOut) {
    // In the test above the unknown type stood in the map list. Here the list is good and the type
    // turns up one step later, in the information of a single block.
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/block/v3/" + RoofUuid},
               {"status", 200},
               {"body", R"({"statusCode": 0, "result": {"type": "mesh", "uuid": "x"}})"}});
    int calls = 0;
    Optional<std::vector<BlockClusterData>> records;
    Blocks(CampusMaps(), false, ServerSettings())
        .GetBlocks(
            [&](auto list, auto) {
                records = list;
                ++calls;
            },
            StartPageInfo(1, 10));
    ASSERT_TRUE(Pump([&] { return calls > 0; }));
    ASSERT_TRUE(records.OnSome());
    // The storage holds five blocks; only Roof, whose information was replaced, is left out.
    EXPECT_EQ(records.Value().size(), 4u);
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "Unsupported block type：mesh, please upgrade Vela Studio!"));
}

TEST_F(BlockListingTest, FilterWithAQuoteTravelsAsAnEscapedJsonString) {
    const std::string filter = "Roof \"north\"";
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"), Optional<std::string>::CreateSome(filter));
    ASSERT_TRUE(listing.records.OnSome());
    const auto list = NewRequests("/cls/v4/list");
    ASSERT_EQ(list.size(), 1u);
    // The one filter text goes into four fields. The literal is raw, so its backslashes are
    // characters really sent: each quote of the filter travels as \" and cannot end the JSON
    // string early.
    EXPECT_EQ(
        list[0]["query"]["searchParam"],
        R"({"name":"Roof \"north\"","mapId":"Roof \"north\"","tag":"Roof \"north\"","auxiliaryId":"Roof \"north\""})");
    // The match shows that the text came back to its original form on the other side, quotes
    // included.
    EXPECT_EQ(Names(listing.records.Value()), std::vector<std::string>{"Roof \"north\""});
}

TEST_F(BlockListingTest, EmptyFilterSendsNoSearchParam) {
    // The result is not needed: GetBlocks() itself checks that a callback came, and the test is
    // about the request.
    GetBlocks(Service(LobbyAppId, "3.0", "5.0"), Optional<std::string>::CreateSome(""));
    const auto list = NewRequests("/cls/v4/list");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]["query"].contains("searchParam"));
}

// With no blocks there is no last block answer to wait for, so the callback must follow from the
// list itself or it would never come.
TEST_F(BlockListingTest, PageWithoutBlocksCallsBackAtOnce) {
    const Listing listing = GetBlocks(Service(TestBenchAppId, "3.0", "test"));
    EXPECT_EQ(listing.calls, 1);
    ASSERT_TRUE(listing.records.OnSome());
    EXPECT_TRUE(listing.records.Value().empty());
    EXPECT_TRUE(listing.page.OnSome());
    EXPECT_TRUE(NewRequests("/block/v3/").empty());
}

TEST_F(BlockListingTest, ApiVersion2ListOfAVersion4Service) {
    const Listing listing = GetBlocks(Service(LegacyAppId, "2.0", "4.1"));
    ASSERT_TRUE(listing.records.OnSome());
    ASSERT_EQ(listing.records.Value().size(), 2u);
    for (const auto& record : listing.records.Value()) {
        EXPECT_EQ(record.Shell.Type, ShellType::Block);
        EXPECT_EQ(record.Shell.AppID, BlocksAppId);
        // This form has no separate identity for the shell: it takes the block's own id.
        EXPECT_EQ(record.Shell.ID, record.Block.ID);
        ASSERT_EQ(record.Tiles.size(), 1u);
        EXPECT_FALSE(record.Tiles[0].Tile.TvmUrl.empty());
    }
    const auto list = NewRequests("/cls/map/list");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["host"], "cls" VELA_API_DOMAIN_SUFFIX);
    // The list already describes its maps in full, so nothing more is asked for.
    EXPECT_TRUE(NewRequests("/block/v3/").empty());
}

TEST_F(BlockListingTest, ApiVersion2ListOfAVersion3ServiceIsNotAccepted) {
    const Listing listing = GetBlocks(Service(LegacyAppId, "2.0", "3.5"));
    EXPECT_EQ(listing.calls, 1);
    // None and not an empty list, so that a caller can tell an unsupported service from one
    // without maps.
    EXPECT_TRUE(listing.records.OnNone());
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "Unsupported version 3.5"));
}

TEST_F(BlockListingTest, FailedPreparationSendsNoList) {
    // The product table is needed before the map list. When it cannot be had the listing ends
    // there, with neither records nor page.
    SetFaults({{"kind", "error"}, {"pathPrefix", "/public/versions/product-table"}, {"status", 503}});
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"));
    EXPECT_EQ(listing.calls, 1);
    EXPECT_TRUE(listing.records.OnNone());
    EXPECT_TRUE(listing.page.OnNone());
    EXPECT_TRUE(NewRequests("/cls/v4/list").empty());
}

TEST_F(BlockListingTest, AuthoringToolTooOldBlocksTheService) {
    // The answer asks for tool version 3.0.0 or later for services of version 5.0, the version
    // given to Lobby below, and for blocks of version 4.0.
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/files/velastudio"},
               {"status", 200},
               {"body", R"({"latest": "3.0.0", "clsMin": {"5.0": "3.0.0"}, "blockMin": {"4.0": "3.0.0"}})"}});
    // The last argument makes the request as the studio does; the other listings in these tests
    // leave it false.
    const Listing listing = GetBlocks(Service(LobbyAppId, "3.0", "5.0"), Optional<std::string>::CreateNone(), true);
    EXPECT_TRUE(listing.records.OnNone());
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "工具版本过低"));
    EXPECT_TRUE(NewRequests("/cls/v4/list").empty());

    // The developer centre still lists the service, marked as not accessible.
    bool finished = false;
    Optional<std::vector<CLSInfo>> services;
    DevCenter(DemoAccess(), DemoToken, true, ServerSettings()).GetVelaCLSList(VersionNumber(3, 0), [&](auto, auto s) {
        services = s;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_TRUE(services.OnSome());
    // Without this flag the loop would pass without checking anything if Lobby were missing from
    // the list.
    bool sawLobby = false;
    for (const auto& service : services.Value()) {
        if (service.AppID != LobbyAppId) continue;
        sawLobby = true;
        EXPECT_EQ(service.Status, ToolTooOldStatus);
        EXPECT_EQ(service.StatusString(), "工具版本过低");
        EXPECT_FALSE(service.Accessible());
    }
    EXPECT_TRUE(sawLobby);
}

TEST_F(BlockListingTest, BlockStoragePageIsDescribedBlockByBlock) {
    int calls = 0;
    Optional<std::vector<BlockClusterData>> records;
    Optional<PageInfo> page;
    Blocks(CampusMaps(), false, ServerSettings())
        .GetBlocks(
            [&](auto list, auto answered) {
                records = list;
                page = answered;
                ++calls;
            },
            StartPageInfo(1, 10));
    ASSERT_TRUE(Pump([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(records.OnSome());
    ASSERT_EQ(records.Value().size(), 5u);
    EXPECT_EQ(page.Value().Total, 5);
    for (const auto& record : records.Value()) {
        EXPECT_EQ(record.Shell.AppID, BlocksAppId) << "the app key of the answer";
        if (record.Shell.ID == EastWingUuid) {
            std::vector<std::string> tiles;
            for (const auto& tile : record.Tiles) tiles.push_back(tile.Block.Name);
            EXPECT_EQ(tiles, (std::vector<std::string>{"East 2", "East 1", "East 3"}));
            EXPECT_FALSE(record.Tiles[0].Tile.UUID.empty());
        } else {
            // Single blocks, in contrast to the cluster above. Through a service, Atrium's tile
            // does have its uuid, so code working on these records cannot count on one.
            ASSERT_EQ(record.Tiles.size(), 1u);
            EXPECT_TRUE(record.Tiles[0].Tile.UUID.empty()) << "a single block's tile has no uuid in this form";
        }
    }
    const auto list = NewRequests("/block/v3/list");
    ASSERT_EQ(list.size(), 1u);
    // The block storage calls its paging parameters pageNum and pageSize, where the map list uses
    // pageNo and limit.
    EXPECT_EQ(list[0]["queryKeys"],
              nlohmann::json::array({"apiKey", "appId", "pageNum", "pageSize", "timestamp", "signature"}));
}

TEST_F(BlockListingTest, PagedBlockStorageFetchStopsWhenProgressSaysSo) {
    std::vector<std::int32_t> pagesSeen;
    bool finished = false;
    bool success = false;
    Blocks(CampusMaps(), false, ServerSettings())
        .GetBlocks(
            [&](std::vector<BlockClusterData> items, PageInfo page) {
                EXPECT_EQ(items.size(), 1u);
                pagesSeen.push_back(page.No);
                // The return value decides whether to go on. With one block a page, page 1 gives 1
                // < 2 and continues, page 2 gives 2 < 2 and stops, although three more pages
                // exist.
                return page.No < 2;
            },
            [&](bool ok, Optional<PageInfo>) {
                success = ok;
                finished = true;
            },
            Optional<StartPageInfo>::CreateSome(StartPageInfo(1, 1)));
    ASSERT_TRUE(Pump([&] { return finished; }));
    // Stopping on the caller's wish is a normal end and is reported as success.
    EXPECT_TRUE(success);
    EXPECT_EQ(pagesSeen, (std::vector<std::int32_t>{1, 2}));
    const auto list = NewRequests("/block/v3/list");
    ASSERT_EQ(list.size(), 2u) << "no third page is asked for";
    EXPECT_EQ(list[1]["query"]["pageNum"], "2");
}

TEST_F(BlockListingTest, PagedBlockStorageFetchVisitsEveryPage) {
    std::size_t blocks = 0;
    bool finished = false;
    Blocks(CampusMaps(), false, ServerSettings())
        .GetBlocks(
            [&](std::vector<BlockClusterData> items, PageInfo) {
                blocks += items.size();
                return true;
            },
            [&](bool, Optional<PageInfo>) { finished = true; },
            Optional<StartPageInfo>::CreateSome(StartPageInfo(1, 2)));
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_EQ(blocks, 5u);
    // Five blocks at two a page arrive as 2, 2 and 1. The callback says yes after the last page
    // too, so the fetch has to see for itself that there is no fourth.
    EXPECT_EQ(NewRequests("/block/v3/list").size(), 3u);
}

TEST_F(BlockListingTest, BlockRequestsNeedApiVersion3) {
    int calls = 0;
    // Starts as an empty list, so that finding none afterwards proves that the callback wrote it.
    Optional<std::vector<BlockClusterData>> records = Optional<std::vector<BlockClusterData>>::CreateSome({});
    Blocks(CampusMaps("2.0"), false, ServerSettings())
        .GetBlocks(
            [&](auto list, auto) {
                records = list;
                ++calls;
            },
            StartPageInfo());
    // No Pump() before this: the version is checked before anything is sent, and the callback runs
    // inside the call.
    EXPECT_EQ(calls, 1) << "reported at once";
    EXPECT_TRUE(records.OnNone());
    EXPECT_TRUE(log->Contains(Engine::LogLevel::Error, "unsupported api version 2"));
    std::string failure;
    Blocks(CampusMaps("2.0"), false, ServerSettings())
        .GetBlockPanoramaUrl("0", AtriumUuid, nullptr, [&](std::string text) { failure = text; });
    // The same refusal reaches this caller as text. The success callback was passed as null, which
    // is enough because this path reports only a failure.
    EXPECT_EQ(failure, "unsupported api version 2");
    EXPECT_TRUE(NewRequests("/block/").empty());
}

TEST_F(BlockListingTest, PanoramaAddressAndItsFailures) {
    std::string address, failure;
    int calls = 0;
    // Waits for the first callback of either kind. calls must be 0 beforehand, or Pump() would end
    // at once and the checks would read the previous round's result.
    auto ask = [&] {
        Blocks(CampusMaps(), false, ServerSettings())
            .GetBlockPanoramaUrl(
                "3", AtriumUuid,
                [&](std::string text) {
                    address = text;
                    ++calls;
                },
                [&](std::string text) {
                    failure = text;
                    ++calls;
                });
        EXPECT_TRUE(Pump([&] { return calls > 0; }));
    };
    ask();
    EXPECT_FALSE(address.empty());
    EXPECT_TRUE(failure.empty());
    const auto requests = NewRequests("/block/v3/pano");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["query"]["blockUuid"], AtriumUuid);
    EXPECT_EQ(requests[0]["query"]["poseKey"], "3");

    calls = 0;
    address.clear();
    SetFaults({{"kind", "close"}, {"pathPrefix", "/block/v3/pano"}});
    ask();
    // A closed connection leaves no answer to quote, so a fixed text is reported. When there is an
    // answer, as in the 404 below, its own msg is passed on.
    EXPECT_EQ(failure, "Get Ponorama info failed, No result");

    calls = 0;
    address.clear();
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/block/v3/pano"},
               {"status", 404},
               {"body", R"({"statusCode": 404, "msg": "no such frame"})"}});
    ask();
    // failure was not cleared before this round; the text differs from that of the closed
    // connection, so it must have been written anew.
    EXPECT_EQ(failure, "no such frame");
    EXPECT_TRUE(address.empty());
}

}  // namespace
}  // namespace Tessel::Vela::Service::Testing
