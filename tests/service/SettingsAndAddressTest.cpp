// Network settings files, URL helpers, request addresses and the map block records.
#include "base/UrlText.h"
#include "service/Network/DevCenterRequest.h"
#include "service/NetworkSettings.h"
#include "service/account/GetRightRequest.h"
#include "service/blocks/BlockClusterBuilder.h"
#include "service/blocks/BlockRequests.h"
#include "service/versions/StudioVersionTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace Tessel::Vela::Service {
namespace {

// Follows server names from their source to the finished address without sending a request.
// NetworkSettings takes them from the build values, a JSON text or a file, and the request classes
// receive the settings in their constructors and build their addresses from them. The URL helpers
// for encoding and redaction are checked on their own, and so are the map block functions, which
// format timestamps, read cluster ids and put tiles in order.
TEST(NetworkSettingsTest, DefaultsAreTheBuildValues) {
    const auto settings = NetworkSettings::Defaults();
    // Compared with the build macros and not with fixed names, so the test holds for a build that
    // is configured with other hosts.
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
    // Not mentioned in the text, so the base value stays.
    EXPECT_EQ(settings.accountPortal, VELA_ACCOUNT_PORTAL_HOST);
    EXPECT_EQ(settings.connectTo, std::vector<std::string>{"::127.0.0.1:9000"});
    EXPECT_EQ(settings.connectTimeout, 3);
    // Zero is a value of its own here and does not fall back to the default of 60; negative
    // numbers are refused, as the connectTimeout case below shows.
    EXPECT_EQ(settings.stallTimeout, 0);
    const auto http = settings.ToHttpClientSettings();
    // The client's fields count in seconds like the settings, so the numbers pass through
    // unchanged.
    EXPECT_EQ(http.connectTimeoutSeconds, 3);
    EXPECT_EQ(http.deadlineSeconds, 30);
    EXPECT_EQ(http.maxAnswerBytes, 4096u);
    EXPECT_EQ(http.connectTo, settings.connectTo);
}

TEST(NetworkSettingsTest, BracketedIpv6HostsAreTakenWithTheirPorts) {
    const auto settings = NetworkSettings::Parse(
        R"({"accountPortal": "[::1]:8443", "devCenter": "[fe80::1]",
            "connectTo": ["[::1]:443:[::1]:8443", "a.example:443:[::1]:65535"]})");
    EXPECT_EQ(settings.accountPortal, "[::1]:8443");
    EXPECT_EQ(settings.devCenter, "[fe80::1]");
    EXPECT_EQ(settings.connectTo, (std::vector<std::string>{"[::1]:443:[::1]:8443", "a.example:443:[::1]:65535"}));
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
        // Ports out of range, and a member given twice (which one would hold?).
        {R"({"accountPortal": "host:0"})", "1 to 65535"},
        {R"({"accountPortal": "host:65536"})", "1 to 65535"},
        {R"({"download": "host:99999"})", "1 to 65535"},
        {R"({"connectTo": ["::127.0.0.1:70000"]})", "ports 1 to 65535"},
        {R"({"connectTo": ["a.example:0:127.0.0.1:443"]})", "ports 1 to 65535"},
        {R"({"connectTo": ["::127.0.0.1:"]})", "ports 1 to 65535"},
        {R"({"connectTo": [":::443"]})", "ports 1 to 65535"},
        // An IPv6 host in brackets: its colons are the address's, the port after it is checked all the same.
        {R"({"accountPortal": "[::1]:99999"})", "1 to 65535"},
        {R"({"devCenter": "[::1]:0"})", "1 to 65535"},
        {R"({"download": "[::1]:"})", "1 to 65535"},
        {R"({"download": "[::1"})", "not a host name"},
        {R"({"download": "[::1]8443"})", "not a host name"},
        {R"({"connectTo": ["[::1]:99999:127.0.0.1:443"]})", "ports 1 to 65535"},
        {R"({"connectTo": ["[::1]:0:127.0.0.1:443"]})", "ports 1 to 65535"},
        {R"({"connectTo": ["a.example:443:[::1]:99999"]})", "ports 1 to 65535"},
        {R"({"connectTo": ["a.example:443:[::1:8443"]})", "ports 1 to 65535"},
        {R"({"connectTo": ["[::1:443:127.0.0.1:443"]})", "ports 1 to 65535"},
        {R"({"devCenter": "a.example", "devCenter": "b.example"})", "\"devCenter\" is given twice"},
        {R"({"deadline": 5, "deadline": 0})", "\"deadline\" is given twice"},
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
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("vela-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before LoadFile looks for it.
    std::ofstream(folder / "ca.pem") << "pem";
    std::ofstream(folder / "network.json") << R"({"caFile": "ca.pem"})";
    const auto settings = NetworkSettings::LoadFile(folder / "network.json");
    // The name is resolved against the folder of the settings file and not the working directory,
    // and is stored as a full path.
    EXPECT_EQ(settings.caFile, (folder / "ca.pem").string());
    EXPECT_THROW(NetworkSettings::LoadFile(folder / "missing.json"), NetworkSettingsError);
    std::filesystem::remove_all(folder);
}

TEST(UrlTextTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(Engine::PercentEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(Engine::PercentEncode("a b&c=d?e/f+"), "a%20b%26c%3Dd%3Fe%2Ff%2B");
    // Encoding works on the bytes of the UTF-8 text, and this character has three of them.
    EXPECT_EQ(Engine::PercentEncode("大"), "%E5%A4%A7");
    // A cut-off escape at the end is kept as it stands instead of being dropped or raising an
    // error.
    EXPECT_EQ(Engine::PercentDecode("a%20b%2"), "a b%2");
}

TEST(UrlTextTest, RedactionHidesCredentialsOnly) {
    EXPECT_EQ(Engine::RedactUrl("https://dev.example/cloud/groups?token=abc&page=2"),
              "https://dev.example/cloud/groups?token=***&page=2");
    // User name and password before the host are removed entirely, while query values are replaced
    // by *** so that the parameter names stay readable. The apiKey is kept, and Password is hidden
    // with its capital letter too.
    EXPECT_EQ(Engine::RedactUrl("https://user:pw@h.example/p?apiKey=k&signature=s&Password=x"),
              "https://h.example/p?apiKey=k&signature=***&Password=***");
    EXPECT_EQ(Engine::RedactUrl("https://h.example/files/a.json"), "https://h.example/files/a.json");
}

TEST(AddressTest, TokenIsEncodedInServiceListAddresses) {
    const NetworkSettings build = NetworkSettings::Defaults();
    Network::GetVelaServiceList groups(build);
    groups.Token = "t&k=1 ";
    // Left as they are, the & in the token would start a new parameter and the rest would be lost
    // from the token.
    EXPECT_EQ(groups.Url(), "https://" VELA_DEVCENTER_HOST "/cloud/vela-blocks/groups?token=t%26k%3D1%20");
    Network::GetVelaServiceList page(build);
    // The type picks the path and the parameters: the default above gives the groups address with
    // a token alone, this one the spatialmaps address with page and size.
    page.Type = Network::ServiceType::VelaBlocks;
    page.Page = 2;
    page.Size = 20;
    page.Token = "tok";
    EXPECT_EQ(page.Url(), "https://" VELA_DEVCENTER_HOST "/cloud/spatialmaps?page=2&size=20&scale=2&token=tok");
    Network::GetVelaServiceList unsupported(build);
    // A number outside the known types. Assigning it is accepted; the error comes when the address
    // is built.
    unsupported.Type = static_cast<Network::ServiceType>(7);
    try {
        (void)unsupported.Url();
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unsupported service 7");
    }
}

TEST(AddressTest, FixedAddresses) {
    const NetworkSettings build = NetworkSettings::Defaults();
    Network::GetAnonymousServiceInfo info(build);
    info.AppId = "app";
    EXPECT_EQ(info.Url(), "https://" VELA_ANONYMOUS_INFO_HOST "/anonymous/cls/app");
    info.Type = Network::ServiceType::VelaBlocks;
    // Same object, new type: the address is worked out at each call from the current fields and
    // not stored at construction.
    EXPECT_EQ(info.Url(), "https://" VELA_ANONYMOUS_INFO_HOST "/anonymous/spatialmaps/app");
    EXPECT_EQ(Network::GetVersionTableRequest("product", build).Url(),
              "https://" VELA_VERSION_TABLE_HOST "/public/versions/product-table");
    EXPECT_EQ(Network::GetBlocksPanoramaHDRequest(build).Url(),
              "https://" VELA_DEVCENTER_HOST "/cloud/anonymous/map360/high");
    Network::LoginRequest login(build);
    // Here the address is a plain field that the constructor has already filled.
    EXPECT_EQ(login.Address, "https://" VELA_ACCOUNT_PORTAL_HOST "/user/login/mobile");
    login.Form.Set("username", "a b");
    login.Form.Set("password", "p&w=");
    // Fields keep the order in which they were set, with username ahead of password, and the & and
    // = inside the value are escaped so they cannot split the form.
    EXPECT_EQ(login.EncodedForm(), "username=a%20b&password=p%26w%3D");
}

TEST(AddressTest, MapListPathDependsOnTheApiVersion) {
    const NetworkSettings build = NetworkSettings::Defaults();
    EXPECT_EQ(GetCLSMapListRequest(2, build).Address(), "https://cls" VELA_API_DOMAIN_SUFFIX "/cls/map/list?");
    // Version 3 changes both halves: the host becomes clsv3, while the path carries v4. The number
    // in the path is therefore not the version passed in. The trailing question mark leaves room
    // for the parameters.
    EXPECT_EQ(GetCLSMapListRequest(3, build).Address(), "https://clsv3" VELA_API_DOMAIN_SUFFIX "/cls/v4/list?");
}

// Requests take their hosts from the settings they are built with: two built with different settings
// in one process each keep their own, whichever was built last.
TEST(AddressTest, RequestsBuiltWithDifferentSettingsEachUseTheirOwn) {
    const NetworkSettings build = NetworkSettings::Defaults();
    NetworkSettings other = build;
    other.accountPortal = "account.other.example:8443";
    other.devCenter = "dev.other.example";
    other.anonymousInfo = "info.other.example";
    other.versionTable = "versions.other.example";
    other.download = "download.other.example";
    other.apiDomainSuffix = "-api.other.example";
    struct Case {
        const char* name;
        // Two stages, so that building a request and asking for its address can be separated by
        // the building of another request.
        std::function<std::function<std::string()>(const NetworkSettings&)> make;  // builds, then addresses
        std::string expectedBuild;
        std::string expectedOther;
    };
    const Case cases[] = {
        {"service list",
         [](const NetworkSettings& s) {
             // The returned closure shares ownership of the request and so keeps it alive after
             // make returns. A shared pointer also keeps the closure copyable, which std::function
             // requires.
             auto r = std::make_shared<Network::GetVelaServiceList>(s);
             return [r] { return r->Url(); };
         },
         "https://" VELA_DEVCENTER_HOST "/cloud/vela-blocks/groups?token=",
         "https://dev.other.example/cloud/vela-blocks/groups?token="},
        {"anonymous info",
         [](const NetworkSettings& s) {
             auto r = std::make_shared<Network::GetAnonymousServiceInfo>(s);
             r->AppId = "app";
             return [r] { return r->Url(); };
         },
         "https://" VELA_ANONYMOUS_INFO_HOST "/anonymous/cls/app", "https://info.other.example/anonymous/cls/app"},
        {"version table",
         [](const NetworkSettings& s) {
             auto r = std::make_shared<Network::GetVersionTableRequest>("cls", s);
             return [r] { return r->Url(); };
         },
         "https://" VELA_VERSION_TABLE_HOST "/public/versions/cls-table",
         "https://versions.other.example/public/versions/cls-table"},
        {"panorama list",
         [](const NetworkSettings& s) {
             auto r = std::make_shared<Network::GetBlocksPanoramaHDRequest>(s);
             return [r] { return r->Url(); };
         },
         "https://" VELA_DEVCENTER_HOST "/cloud/anonymous/map360/high",
         "https://dev.other.example/cloud/anonymous/map360/high"},
        {"sign-in",
         [](const NetworkSettings& s) {
             auto r = std::make_shared<Network::LoginRequest>(s);
             // Reads a field set at construction, whereas most of the other cases call a method
             // that builds the address when asked.
             return [r] { return r->Address; };
         },
         "https://" VELA_ACCOUNT_PORTAL_HOST "/user/login/mobile",
         "https://account.other.example:8443/user/login/mobile"},
        {"right",
         [](const NetworkSettings& s) {
             auto r = std::make_shared<GetRightRequest>(s);
             return [r] { return r->URL; };
         },
         "https://" VELA_ACCOUNT_PORTAL_HOST "/user/right/own/99",
         "https://account.other.example:8443/user/right/own/99"},
        {"service request without a host",
         [](const NetworkSettings& s) {
             auto r = std::make_shared<GetCLSMapListRequest>(3, s);
             return [r] { return r->Address(); };
         },
         "https://clsv3" VELA_API_DOMAIN_SUFFIX "/cls/v4/list?", "https://clsv3-api.other.example/cls/v4/list?"},
        {"authoring tool table", [](const NetworkSettings& s) { return [s] { return StudioVersionTable::Url(s); }; },
         "https://" VELA_DOWNLOAD_HOST "/files/velastudio", "https://download.other.example/files/velastudio"},
    };
    for (const Case& c : cases) {
        // Both requests exist before either is asked for its address. If the hosts were kept in
        // shared state, the first one would now answer with the hosts of the second.
        const auto first = c.make(build);
        const auto second = c.make(other);
        EXPECT_EQ(first(), c.expectedBuild) << c.name;
        EXPECT_EQ(second(), c.expectedOther) << c.name;
    }
}

TEST(AddressTest, SearchParamEscapesTheFilterAsAJsonString) {
    EXPECT_EQ(GetCLSMapListRequest::SearchParam("a\"b\\"),
              R"({"name":"a\"b\\","mapId":"a\"b\\","tag":"a\"b\\","auxiliaryId":"a\"b\\"})");
}

TEST(AddressTest, BlockRequestsBeforeApiVersion3FailWithoutSending) {
    for (std::int32_t apiVer : {0, 2}) {
        auto list = std::make_shared<GetBlockListRequest>(apiVer, NetworkSettings::Defaults());
        try {
            // The exception reaches the caller straight from Send; no callback is needed to learn
            // of the failure, so null is passed for both.
            list->Send(nullptr, nullptr);
            FAIL();
        } catch (const UnsupportedApiVersion& error) {
            EXPECT_EQ(std::string(error.what()), "unsupported api version " + std::to_string(apiVer));
        }
        // No handle means that no exchange was started before the version was checked.
        EXPECT_EQ(list->Handle(), nullptr);
        EXPECT_THROW(std::make_shared<GetBlockInfoRequest>(apiVer, NetworkSettings::Defaults())->Send(nullptr, nullptr),
                     UnsupportedApiVersion);
        EXPECT_THROW(
            std::make_shared<GetBlockPanoInfoRequest>(apiVer, NetworkSettings::Defaults())->Send(nullptr, nullptr),
            UnsupportedApiVersion);
    }
}

TEST(BlockClusterTest, TimestampsAreUtc) {
    EXPECT_EQ(FormatBlockTimestamp(0), "1970-01-01T00:00:00Z");
    // The input is in milliseconds, and the 999 beyond the full second are dropped, not rounded
    // up.
    EXPECT_EQ(FormatBlockTimestamp(1693526400999), "2023-09-01T00:00:00Z");
    // 2000 is divisible by 400 and therefore a leap year, although it is a century year.
    EXPECT_EQ(FormatBlockTimestamp(951782400000), "2000-02-29T00:00:00Z");
    // One millisecond before the epoch belongs to the second before it. Plain integer division
    // would round towards zero and give 1970-01-01T00:00:00Z.
    EXPECT_EQ(FormatBlockTimestamp(-1), "1969-12-31T23:59:59Z");
}

BlockClusterMap Member(const char* name, const char* auxiliaryId, std::int64_t created) {
    BlockClusterMap member;
    member.name = name;
    member.auxiliaryId = auxiliaryId;
    member.created = created;
    // Derived from the name, so a tile's UUID tells which member it came from.
    member.uuid = std::string("uuid-") + name;
    return member;
}

TEST(BlockClusterTest, MergedClusterPutsTheNamedFirstBlockFirstThenByCreation) {
    BlockInfo info;
    info.type = "merged-cluster";
    info.uuid = "cluster";
    info.meta = Optional<std::string>::CreateSome("m");
    // JSON text inside a string field, not a list; its first id names the block that has to lead.
    info.cluster = R"(["aux-b", "aux-a"])";
    // Listed out of order on purpose of the sort: B leads although its created value of 50 is the
    // highest, because aux-b is the first id. The others follow by created, 10, 20 and 30, which
    // gives A, D, C.
    info.clusterMaps = {Member("C", "aux-c", 30), Member("A", "aux-a", 10), Member("B", "aux-b", 50),
                        Member("D", "aux-d", 20)};
    const BlockClusterData data = BlockClusterBuilder::FromBlockInfo(info);
    EXPECT_EQ(data.Shell.Type, ShellType::MergedCluster);
    EXPECT_EQ(data.Shell.Meta.Value(), "m");
    std::vector<std::string> names;
    for (const auto& tile : data.Tiles) names.push_back(tile.Block.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "D", "C"}));
    // The tile half of the record has to move together with the block half when the members are
    // reordered.
    EXPECT_EQ(data.Tiles[0].Tile.UUID, "uuid-B");
}

TEST(BlockClusterTest, ClusterTextRules) {
    EXPECT_TRUE(BlockClusterBuilder::ClusterIds("").empty());
    EXPECT_EQ(BlockClusterBuilder::ClusterIds(R"(["x","y"])"), (std::vector<std::string>{"x", "y"}));
    // Valid JSON is not enough: the text has to be an array and its elements strings, so an object
    // and a number inside an array both throw.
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
        // The colon after "type" is the full-width character, and the comparison is exact, so an
        // ordinary colon in the message would fail here.
        EXPECT_STREQ(error.what(), "Unsupported block type：mesh, please upgrade Vela Studio!");
    }
}

}  // namespace
}  // namespace Tessel::Vela::Service
