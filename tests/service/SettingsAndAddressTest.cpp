// Network settings files, URL helpers, request addresses and the map block records.
#include "engine/http/UrlText.h"
#include "service/BlockClusterBuilder.h"
#include "service/BlockRequests.h"
#include "service/Network/DevCenterRequest.h"
#include "service/NetworkSettings.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Tessel::Vela::Service {
namespace {

TEST(NetworkSettingsTest, DefaultsAreTheBuildValues) {
    const auto settings = NetworkSettings::Defaults();
    EXPECT_EQ(settings.accountPortal, VELA_ACCOUNT_PORTAL_HOST);
    EXPECT_EQ(settings.devCenter, VELA_DEVCENTER_HOST);
    EXPECT_EQ(settings.apiDomainSuffix, VELA_API_DOMAIN_SUFFIX);
    EXPECT_EQ(settings.connectTimeout, 15);
    EXPECT_EQ(settings.stallTimeout, 60);
    EXPECT_EQ(settings.deadline, 600);
    EXPECT_EQ(settings.maxAnswerBytes, 256u * 1024 * 1024);
    EXPECT_TRUE(settings.caFile.empty());
}

TEST(NetworkSettingsTest, MembersOverrideAndMissingMembersKeepTheBase) {
    const auto settings = NetworkSettings::Parse(
        R"({"devCenter": "dev.local:8443", "apiDomainSuffix": "-api.local", "connectTo": ["::127.0.0.1:9000"],
            "connectTimeout": 3, "stallTimeout": 0, "deadline": 30, "maxAnswerBytes": 4096})");
    EXPECT_EQ(settings.devCenter, "dev.local:8443");
    EXPECT_EQ(settings.apiDomainSuffix, "-api.local");
    EXPECT_EQ(settings.accountPortal, VELA_ACCOUNT_PORTAL_HOST);
    EXPECT_EQ(settings.connectTo, std::vector<std::string>{"::127.0.0.1:9000"});
    EXPECT_EQ(settings.connectTimeout, 3);
    EXPECT_EQ(settings.stallTimeout, 0);
    const auto http = settings.ToHttpClientSettings();
    EXPECT_EQ(http.connectTimeoutSeconds, 3);
    EXPECT_EQ(http.deadlineSeconds, 30);
    EXPECT_EQ(http.maxAnswerBytes, 4096u);
    EXPECT_EQ(http.connectTo, settings.connectTo);
}

TEST(NetworkSettingsTest, BadSettingsAreRejectedWithTheMemberNamed) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"[]", "JSON object"},
        {"{", "not JSON"},
        {R"({"devCenter": 5})", "devCenter"},
        {R"({"devCenter": "https://dev.example"})", "devCenter"},
        {R"({"download": "a b"})", "download"},
        {R"({"accountPortal": "host:99999x"})", "accountPortal"},
        {R"({"connectTo": "x"})", "connectTo"},
        {R"({"connectTo": ["host:443"]})", "connectTo"},
        {R"({"connectTimeout": -1})", "connectTimeout"},
        {R"({"deadline": 1.5})", "deadline"},
        {R"({"deadline": 86401})", "deadline"},
        {R"({"maxAnswerBytes": -1})", "maxAnswerBytes"},
        {R"({"maxAnswerBytes": "1 MiB"})", "maxAnswerBytes"},
        {R"({"caFile": "/no/such/ca.pem"})", "caFile"},
        {R"({"devcenter": "x"})", "devcenter"},
    };
    for (const auto& [text, fragment] : cases) {
        try {
            NetworkSettings::Parse(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const NetworkSettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(fragment), std::string::npos) << text << ": " << error.what();
        }
    }
}

TEST(NetworkSettingsTest, RelativeCaFileIsFoundBesideTheSettingsFile) {
    const auto folder = std::filesystem::temp_directory_path() / ("vela-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ca.pem") << "pem";
    std::ofstream(folder / "network.json") << R"({"caFile": "ca.pem"})";
    const auto settings = NetworkSettings::LoadFile(folder / "network.json");
    EXPECT_EQ(settings.caFile, (folder / "ca.pem").string());
    EXPECT_THROW(NetworkSettings::LoadFile(folder / "missing.json"), NetworkSettingsError);
    std::filesystem::remove_all(folder);
}

TEST(UrlTextTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(Engine::PercentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(Engine::PercentEncode("a b&c=d?e/f+"), "a%20b%26c%3Dd%3Fe%2Ff%2B");
    EXPECT_EQ(Engine::PercentEncode("大"), "%E5%A4%A7");
    EXPECT_EQ(Engine::PercentDecode("a%20b%2"), "a b%2");
}

TEST(UrlTextTest, RedactionHidesCredentialsOnly) {
    EXPECT_EQ(Engine::RedactUrl("https://dev.example/cloud/groups?token=abc&page=2"),
              "https://dev.example/cloud/groups?token=***&page=2");
    EXPECT_EQ(Engine::RedactUrl("https://user:pw@h.example/p?apiKey=k&signature=s&Password=x"),
              "https://h.example/p?apiKey=k&signature=***&Password=***");
    EXPECT_EQ(Engine::RedactUrl("https://h.example/files/a.json"), "https://h.example/files/a.json");
}

TEST(AddressTest, TokenIsEncodedInServiceListAddresses) {
    Network::GetVelaServiceList groups;
    groups.Token = "t&k=1 ";
    EXPECT_EQ(groups.Url(), "https://" VELA_DEVCENTER_HOST "/cloud/vela-blocks/groups?token=t%26k%3D1%20");
    Network::GetVelaServiceList page;
    page.Type = Network::ServiceType::VelaBlocks;
    page.Page = 2;
    page.Size = 20;
    page.Token = "tok";
    EXPECT_EQ(page.Url(), "https://" VELA_DEVCENTER_HOST "/cloud/spatialmaps?page=2&size=20&scale=2&token=tok");
    Network::GetVelaServiceList unsupported;
    unsupported.Type = static_cast<Network::ServiceType>(7);
    try {
        (void)unsupported.Url();
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unsupported service 7");
    }
}

TEST(AddressTest, FixedAddresses) {
    Network::GetAnonymousServiceInfo info;
    info.AppId = "app";
    EXPECT_EQ(info.Url(), "https://" VELA_ANONYMOUS_INFO_HOST "/anonymous/cls/app");
    info.Type = Network::ServiceType::VelaBlocks;
    EXPECT_EQ(info.Url(), "https://" VELA_ANONYMOUS_INFO_HOST "/anonymous/spatialmaps/app");
    EXPECT_EQ(Network::GetVersionTableRequest("product").Url(),
              "https://" VELA_VERSION_TABLE_HOST "/public/versions/product-table");
    EXPECT_EQ(Network::GetBlocksPanoramaHDRequest().Url(),
              "https://" VELA_DEVCENTER_HOST "/cloud/anonymous/map360/high");
    Network::LoginRequest login;
    EXPECT_EQ(login.Address, "https://" VELA_ACCOUNT_PORTAL_HOST "/user/login/mobile");
    login.Form.Set("username", "a b");
    login.Form.Set("password", "p&w=");
    EXPECT_EQ(login.EncodedForm(), "username=a%20b&password=p%26w%3D");
}

TEST(AddressTest, MapListPathDependsOnTheApiVersion) {
    EXPECT_EQ(GetCLSMapListRequest(2).Address(), "https://cls" VELA_API_DOMAIN_SUFFIX "/cls/map/list?");
    EXPECT_EQ(GetCLSMapListRequest(3).Address(), "https://clsv3" VELA_API_DOMAIN_SUFFIX "/cls/v4/list?");
}

TEST(AddressTest, SearchParamEscapesTheFilterAsAJsonString) {
    EXPECT_EQ(GetCLSMapListRequest::SearchParam("a\"b\\"),
              R"({"name":"a\"b\\","mapId":"a\"b\\","tag":"a\"b\\","auxiliaryId":"a\"b\\"})");
}

TEST(AddressTest, BlockRequestsBeforeApiVersion3FailWithoutSending) {
    for (std::int32_t apiVer : {0, 2}) {
        auto list = std::make_shared<GetBlockListRequest>(apiVer);
        try {
            list->Send(nullptr, nullptr);
            FAIL();
        } catch (const UnsupportedApiVersion& error) {
            EXPECT_EQ(std::string(error.what()), "unsupported api version " + std::to_string(apiVer));
        }
        EXPECT_EQ(list->Handle(), nullptr);
        EXPECT_THROW(std::make_shared<GetBlockInfoRequest>(apiVer)->Send(nullptr, nullptr), UnsupportedApiVersion);
        EXPECT_THROW(std::make_shared<GetBlockPanoInfoRequest>(apiVer)->Send(nullptr, nullptr), UnsupportedApiVersion);
    }
}

TEST(BlockClusterTest, TimestampsAreUtc) {
    EXPECT_EQ(FormatBlockTimestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(FormatBlockTimestamp(1693526400999), "2023-09-01T00:00:00Z");
    EXPECT_EQ(FormatBlockTimestamp(951782400000), "2000-02-29T00:00:00Z");
    EXPECT_EQ(FormatBlockTimestamp(-1), "1969-12-31T23:59:59Z");
}

BlockClusterMap Member(const char* name, const char* auxiliaryId, std::int64_t created) {
    BlockClusterMap member;
    member.name = name;
    member.auxiliaryId = auxiliaryId;
    member.created = created;
    member.uuid = std::string("uuid-") + name;
    return member;
}

TEST(BlockClusterTest, MergedClusterPutsTheNamedFirstBlockFirstThenByCreation) {
    BlockInfo info;
    info.type = "merged-cluster";
    info.uuid = "cluster";
    info.meta = Optional<std::string>::CreateSome("m");
    info.cluster = R"(["aux-b", "aux-a"])";
    info.clusterMaps = {Member("C", "aux-c", 30), Member("A", "aux-a", 10), Member("B", "aux-b", 50),
                        Member("D", "aux-d", 20)};
    const BlockClusterData data = BlockClusterBuilder::FromBlockInfo(info);
    EXPECT_EQ(data.Shell.Type, ShellType::MergedCluster);
    EXPECT_EQ(data.Shell.Meta.Value(), "m");
    std::vector<std::string> names;
    for (const auto& tile : data.Tiles) names.push_back(tile.Block.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "D", "C"}));
    EXPECT_EQ(data.Tiles[0].Tile.UUID, "uuid-B");
}

TEST(BlockClusterTest, ClusterTextRules) {
    EXPECT_TRUE(BlockClusterBuilder::ClusterIds("").empty());
    EXPECT_EQ(BlockClusterBuilder::ClusterIds(R"(["x","y"])"), (std::vector<std::string>{"x", "y"}));
    EXPECT_ANY_THROW(BlockClusterBuilder::ClusterIds("{}"));
    EXPECT_ANY_THROW(BlockClusterBuilder::ClusterIds("[1]"));
}

TEST(BlockClusterTest, UnknownBlockTypeNamesTheType) {
    BlockInfo info;
    info.type = "mesh";
    try {
        BlockClusterBuilder::FromBlockInfo(info);
        FAIL();
    } catch (const UnsupportedBlockType& error) {
        EXPECT_STREQ(error.what(), "Unsupported block type：mesh, please upgrade Vela Studio!");
    }
}

}  // namespace
}  // namespace Tessel::Vela::Service
