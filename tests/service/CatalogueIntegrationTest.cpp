// Sign-in, service lists, annotation sets and version tables against vela-localcloud.
#include "service/CloudFixture.h"

#include "service/catalogue/CLS.h"
#include "service/catalogue/DevCenter.h"
#include "service/account/GetRightRequest.h"

namespace Tessel::Vela::Service::Testing {
namespace {

using Network::PageInfo;

// Helpers here turn callback calls into blocking ones: start the request, pump until the callback
// sets finished, then return what it captured. The callbacks write into locals by reference, so
// the wait has to come before the return.
class CatalogueTest : public CloudTest {
protected:
    struct SignInResult {
        bool finished = false;
        Optional<AccessInfo> access;
        Optional<std::string> token;
    };

    // Posts one sign-in and waits for its answer. Access and token stay separate, so a test can
    // check that a refusal leaves both of them empty.
    SignInResult SignIn(const std::string& user, const std::string& password) {
        SignInResult result;
        DevCenter::Login(ServerSettings(), AccountInfo{user, password},
                         [&](Optional<AccessInfo> access, Optional<std::string> token) {
                             result.access = access;
                             result.token = token;
                             result.finished = true;
                         });
        // EXPECT_TRUE rather than ASSERT_TRUE, because an ASSERT macro returns without a value and
        // cannot be used in a helper that returns one. A caller that must stop has to assert on
        // the result itself.
        EXPECT_TRUE(Pump([&] { return result.finished; }));
        return result;
    }

    struct ServiceLists {
        bool finished = false;
        Optional<std::vector<CLSGroupInfo>> groups;
        Optional<std::vector<CLSInfo>> services;
    };

    // By default this asks as an ordinary client with a minimum version of 3.0. Groups and
    // services come back through one callback, so a single flag covers both.
    ServiceLists ListServices(VersionNumber minVer = VersionNumber(3, 0), bool isStudio = false) {
        ServiceLists lists;
        // The client is a temporary that dies at the end of this statement, before the wait
        // begins, so the exchange must be able to finish without it.
        DevCenter(DemoAccess(), DemoToken, isStudio, ServerSettings())
            .GetVelaCLSList(minVer, [&](auto groups, auto services) {
                lists.groups = groups;
                lists.services = services;
                lists.finished = true;
            });
        EXPECT_TRUE(Pump([&] { return lists.finished; }));
        return lists;
    }

    // Finds one service by its id, with a minimum of 0.0 so that old versions are not filtered
    // out. The listing sends requests of its own, which come first in a later NewRequests().
    CLSInfo Service(const std::string& appId) {
        auto lists = ListServices(VersionNumber(0, 0));
        // A listing without a result becomes an empty vector here, so the loop is skipped and the
        // failure below reports the missing id.
        for (const auto& service : lists.services.ValueOrDefault({})) {
            if (service.AppID == appId) return service;
        }
        ADD_FAILURE() << "no service " << appId;
        // The failure above does not stop the test: the caller goes on with a default-constructed
        // service.
        return {};
    }
};

TEST_F(CatalogueTest, SignInGivesTheAccountsKeysAndToken) {
    const auto result = SignIn(DemoUser, DemoPassword);
    ASSERT_TRUE(result.access.OnSome());
    EXPECT_EQ(result.access.Value().APIKey, DemoApiKey);
    EXPECT_EQ(result.access.Value().APISecret, DemoApiSecret);
    // The account brings no service hosts with it; the hosts of its services are then built from
    // the client's settings.
    EXPECT_EQ(result.access.Value().Domains, DomainList{});
    EXPECT_EQ(result.token.Value(), DemoToken);
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["host"], VELA_ACCOUNT_PORTAL_HOST);
    EXPECT_EQ(requests[0]["path"], "/user/login/mobile");
    EXPECT_EQ(requests[0]["contentType"], "application/x-www-form-urlencoded");
    // Only the part names are compared, in the order they were sent, so a failure message does not
    // print the password.
    EXPECT_EQ(requests[0]["formParts"], nlohmann::json::array({"username", "password"}));
    // Checks every line captured since SetUp, so a secret logged at any step of the sign-in fails
    // the test, not just one in the final answer.
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.text.find(DemoApiSecret), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(DemoToken), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(DemoPassword), std::string::npos) << line.text;
    }
}

// A refused sign-in still runs the callback, with both results empty; otherwise the wait inside
// SignIn would run out. The rejected password must stay out of the log too.
TEST_F(CatalogueTest, WrongPasswordGivesTwoEmptyResults) {
    const auto result = SignIn(DemoUser, "wrong");
    EXPECT_TRUE(result.access.OnNone());
    EXPECT_TRUE(result.token.OnNone());
    EXPECT_FALSE(log->Contains("wrong"));
}

// The client neither trims the name nor refuses it locally: one request goes out with the three
// spaces intact, and it is the server that turns it down.
TEST_F(CatalogueTest, UserNameOfSpacesIsSentAsItIs) {
    const auto result = SignIn("   ", DemoPassword);
    EXPECT_TRUE(result.access.OnNone());
    const auto requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["form"]["username"], "   ");
}

TEST_F(CatalogueTest, RightsRequestIsTrueOnlyForStatus200) {
    for (const auto& [token, expected] :
         std::vector<std::pair<std::string, bool>>{{DemoToken, true}, {"not-a-token", false}}) {
        auto request = std::make_shared<GetRightRequest>(ServerSettings());
        request->Token(token);
        bool finished = false;
        // Starts as the opposite of the expected answer, so the comparison can pass only once the
        // callback has written to it. For the valid token it begins as false and must become true.
        bool granted = !expected;
        ASSERT_TRUE(request->Send([&](bool answer) {
            granted = answer;
            finished = true;
        }));
        ASSERT_TRUE(Pump([&] { return finished; }));
        EXPECT_EQ(granted, expected) << token;
    }
    const auto requests = NewRequests();
    // One request for each token: the bad token is also sent to the server and is not judged
    // locally.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/user/right/own/99");
}

// Two clients built with different settings in one process, their exchanges running at once: each
// sends to the developer centre of its own settings (a process-wide setting would send both to the
// host set last).
TEST_F(CatalogueTest, ClientsWithDifferentSettingsInOneProcessEachUseTheirOwnHost) {
    // A copy that differs only in the developer centre host, so any difference between the two
    // outcomes comes from that one field.
    NetworkSettings elsewhere = ServerSettings();
    elsewhere.devCenter = "elsewhere.vela.example";
    ServiceLists ours;
    ServiceLists theirs;
    const DevCenter ourClient(DemoAccess(), DemoToken, false, ServerSettings());
    const DevCenter theirClient(DemoAccess(), DemoToken, false, elsewhere);
    ourClient.GetVelaCLSList(VersionNumber(3, 0), [&](auto groups, auto services) {
        ours.groups = groups;
        ours.services = services;
        ours.finished = true;
    });
    theirClient.GetVelaCLSList(VersionNumber(3, 0), [&](auto groups, auto services) {
        theirs.groups = groups;
        theirs.services = services;
        theirs.finished = true;
    });
    // Both requests are started before this first wait, so neither client has finished its work
    // before the other begins.
    ASSERT_TRUE(Pump([&] { return ours.finished && theirs.finished; }));
    ASSERT_TRUE(ours.services.OnSome());
    EXPECT_FALSE(ours.services.Value().empty());
    // The local server receives and logs this request under the foreign host name, as the host
    // check below shows, but the client gets no list from it.
    EXPECT_TRUE(theirs.services.OnNone()) << "a host the world does not serve gave a list";
    std::vector<std::string> hosts;
    // The path prefix leaves out the version table requests, which would otherwise add more hosts
    // to the list.
    for (const auto& request : NewRequests("/cloud/vela-blocks/groups")) hosts.push_back(request["host"]);
    // The two exchanges overlap and may be logged in either order, so the hosts are sorted before
    // they are compared with a list written in sorted order.
    std::sort(hosts.begin(), hosts.end());
    EXPECT_EQ(hosts, (std::vector<std::string>{VELA_DEVCENTER_HOST, "elsewhere.vela.example"}));
}

// Groups are compared as a whole list, order included, while services are checked by name, so a
// new service in the test data does not break this test.
TEST_F(CatalogueTest, ServiceListKeepsGroupsAndDropsOldServices) {
    const auto lists = ListServices();
    ASSERT_TRUE(lists.groups.OnSome());
    ASSERT_TRUE(lists.services.OnSome());
    std::vector<std::string> groupIds;
    for (const auto& group : lists.groups.Value()) groupIds.push_back(group.ID);
    EXPECT_EQ(groupIds, (std::vector<std::string>{"grp-campus-01", "grp-trial-02"}));
    std::vector<std::string> names;
    for (const auto& service : lists.services.Value()) names.push_back(service.Name);
    // "Old site" (2.9) is below 3.0; "Test bench" (version "test") counts as 5.0.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Old site"), 0);
    // A count of exactly one also guarantees that the "Test bench" checks in the loop below do
    // run.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Test bench"), 1);
    for (const auto& service : lists.services.Value()) {
        EXPECT_EQ(service.Access.APISecret, DemoApiSecret);
        // Each listed service carries the group it came from, so callers need not search the group
        // list for it.
        ASSERT_TRUE(service.Group.OnSome());
        if (service.AppID == LobbyAppId) {
            EXPECT_EQ(service.MappedVersion, "Vela 5");
            // The suffix macro is joined to the prefix as adjacent string literals. The prefix
            // depends on the service: "clsv3" here, plain "cls" for the legacy one further down.
            EXPECT_EQ(service.Domain(), "clsv3" VELA_API_DOMAIN_SUFFIX);
            EXPECT_EQ(service.Group.Value().ID, "grp-campus-01");
            EXPECT_EQ(service.FeatureString(), "AC");
            EXPECT_EQ(service.StatusString(), "使用中");
        }
        if (service.Name == "Test bench") {
            // Counting as 5.0 applies to the filter only. The mapped version still shows the raw
            // text "test", and the service remains accessible although its status is unknown.
            EXPECT_EQ(service.MappedVersion, "Unrecognized-test");
            EXPECT_TRUE(service.Accessible());
            EXPECT_EQ(service.StatusString(), "Unknown");
        }
        if (service.Name == "Garage") {
            EXPECT_FALSE(service.Accessible());
        }
        if (service.AppID == LegacyAppId) {
            EXPECT_EQ(service.Domain(), "cls" VELA_API_DOMAIN_SUFFIX);
        }
    }
    // The token travels in the query of the group list, and is never logged.
    const auto requests = NewRequests();
    ASSERT_FALSE(requests.empty());
    // The group list is requested last, after the version tables that are needed to interpret the
    // services in it.
    EXPECT_EQ(requests.back()["path"], "/cloud/vela-blocks/groups");
    for (const auto& line : log->lines()) EXPECT_EQ(line.text.find(DemoToken), std::string::npos) << line.text;
}

// With a minimum of 99.0 the filter removes every service, yet the result is a present, empty
// list, which differs from the absent list of a failed request. Both groups stay, since the filter
// does not touch them.
TEST_F(CatalogueTest, GroupsWithoutServicesAboveTheMinimumStayListed) {
    const auto lists = ListServices(VersionNumber(99, 0));
    ASSERT_TRUE(lists.services.OnSome());
    EXPECT_TRUE(lists.services.Value().empty());
    EXPECT_EQ(lists.groups.Value().size(), 2u);
}

// The version tables are kept once loaded, so a repeated listing costs one request instead of
// fetching them again.
TEST_F(CatalogueTest, SecondListingSendsOnlyTheGroupList) {
    ListServices();
    const auto first = NewRequests();
    std::vector<std::string> firstPaths;
    for (const auto& request : first) firstPaths.push_back(request["path"]);
    EXPECT_EQ(std::count(firstPaths.begin(), firstPaths.end(), "/public/versions/cls-table"), 1);
    EXPECT_EQ(std::count(firstPaths.begin(), firstPaths.end(), "/public/versions/armap-table"), 1);
    EXPECT_EQ(std::count(firstPaths.begin(), firstPaths.end(), "/files/velastudio"), 0) << "not the authoring tool";
    ListServices();
    // NewRequests() counts from SetUp and not from its previous call, so this holds the entries of
    // both listings. If the first listing sent three requests, four are expected here.
    const auto both = NewRequests();
    ASSERT_EQ(both.size(), first.size() + 1);
    EXPECT_EQ(both.back()["path"], "/cloud/vela-blocks/groups");
}

// The flag passed as true is what adds the authoring tool's own table to the listing; the ordinary
// listing in the test before must not request it.
TEST_F(CatalogueTest, AuthoringToolListingFetchesItsVersionTable) {
    const auto lists = ListServices(VersionNumber(3, 0), true);
    ASSERT_TRUE(lists.services.OnSome());
    // The listing callback does not hand this table over. It is filled as a side effect in a
    // shared instance, so it may be read only after the listing has finished.
    const auto& table = StudioVersionTable::Instance();
    ASSERT_TRUE(table.LatestVersion.OnSome());
    EXPECT_EQ(table.LatestVersion.Value(), VersionNumber(2, 7, 0, 3479));
    EXPECT_EQ(table.ChangeLog.at("en"), "Fixes several issues");
    EXPECT_TRUE(table.BlockedCLSVersions.empty()) << "2.5.0 is older than this tool";
    std::size_t toolTables = 0;
    for (const auto& request : NewRequests()) toolTables += request["path"] == "/files/velastudio" ? 1 : 0;
    EXPECT_EQ(toolTables, 1u);
}

TEST_F(CatalogueTest, AnnotationPagesAndTheirQueries) {
    const CLS cls(Service(LobbyAppId), false, ServerSettings());
    struct Page {
        bool finished = false;
        Optional<std::vector<AnnotationData>> items;
        Optional<PageInfo> page;
    };
    // Each call has its own result and flag, so the two fetches cannot mix. The page goes in as an
    // Optional because its absence has a meaning of its own: return everything.
    auto fetch = [&](Optional<PageInfo> page) {
        Page result;
        cls.GetAnnotationList(
            [&](auto items, auto answered) {
                result.items = items;
                result.page = answered;
                result.finished = true;
            },
            page);
        EXPECT_TRUE(Pump([&] { return result.finished; }));
        return result;
    };
    const Page all = fetch(Optional<PageInfo>::CreateNone());
    ASSERT_TRUE(all.items.OnSome());
    ASSERT_GE(all.items.Value().size(), 2u);
    EXPECT_EQ(all.items.Value()[0].Name, "Lobby main");
    EXPECT_FALSE(all.items.Value()[0].TvaUrl.empty());
    auto requests = NewRequests();
    ASSERT_FALSE(requests.empty());
    // A reference into requests, so it must not be used after requests is assigned again further
    // down. The entry is taken from the back because the service lookup has logged requests before
    // it.
    const auto& listRequest = requests.back();
    EXPECT_EQ(listRequest["host"], "clsv3" VELA_API_DOMAIN_SUFFIX);
    EXPECT_EQ(listRequest["path"], "/cls/arannotations");
    // The order of the keys is checked too, with the signature after all the values before it.
    EXPECT_EQ(listRequest["queryKeys"],
              nlohmann::json::array({"apiKey", "appId", "pageNum", "pageSize", "timestamp", "signature"}));
    EXPECT_EQ(listRequest["query"]["pageNum"], "1");
    // Without a page the client still sends paging values: page 1 with the largest signed 32-bit
    // size, so that one page holds the whole list.
    EXPECT_EQ(listRequest["query"]["pageSize"], "2147483647");

    // Page 2 with a size of 1 skips (2 - 1) * 1 = 1 item, so its only item must be the one at
    // index 1 of the full list.
    const Page second = fetch(Optional<PageInfo>::CreateSome(PageInfo{2, 1, 0, 0}));
    ASSERT_TRUE(second.items.OnSome());
    EXPECT_EQ(second.page.Value().No, 2);
    EXPECT_EQ(second.page.Value().Size, 1);
    ASSERT_EQ(second.items.Value().size(), 1u);
    EXPECT_EQ(second.items.Value()[0].ID, all.items.Value()[1].ID);
    requests = NewRequests();
    EXPECT_EQ(requests.back()["query"]["pageNum"], "2");
    EXPECT_EQ(requests.back()["query"]["pageSize"], "1");
}

// The steps build on each other: the set created first is renamed, read back, given new content,
// deleted and looked up again. Most steps stop the test on failure, since later ones need their
// result.
TEST_F(CatalogueTest, AnnotationSetLifecycle) {
    const CLS cls(Service(LobbyAppId), false, ServerSettings());
    bool finished = false;
    Optional<AnnotationData> created;
    cls.CreateAnnotation(Optional<std::string>::CreateSome("Created by test"), R"({"version":"0.5","annotations":[]})",
                         [&](Optional<AnnotationData> data) {
                             created = data;
                             finished = true;
                         });
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_TRUE(created.OnSome());
    EXPECT_EQ(created.Value().Name, "Created by test");
    auto requests = NewRequests();
    // Refers into requests, so it is valid only until the next assignment to requests after the
    // rename.
    const auto& post = requests.back();
    EXPECT_EQ(post["method"], "POST");
    EXPECT_EQ(post["formParts"],
              nlohmann::json::array({"apiKey", "appId", "name", "timestamp", "signature", "tvaFile", "---"}));
    // Creation sends all its parameters in the form and leaves the query empty, unlike the rename
    // below, which puts the name in the query.
    EXPECT_EQ(post["queryKeys"], nlohmann::json::array());

    // The flag is shared by all steps and has to be cleared before each call; left true, the next
    // wait would end at once and the checks would read old values.
    finished = false;
    bool renamed = false;
    cls.UpdateAnnotationName(created.Value(), "Renamed", [&](bool ok) {
        renamed = ok;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_TRUE(renamed);
    requests = NewRequests();
    EXPECT_EQ(requests.back()["method"], "PUT");
    EXPECT_EQ(requests.back()["queryKeys"],
              nlohmann::json::array({"apiKey", "appId", "name", "timestamp", "signature"}));
    // The rename carries a timestamp and signature in both the query and the form, while the name
    // itself appears only in the query.
    EXPECT_EQ(requests.back()["formParts"], nlohmann::json::array({"timestamp", "signature", "---"}));

    finished = false;
    Optional<AnnotationData> fetched;
    // Reads the set from the server again, since a true answer to the rename does not by itself
    // show that the new name was stored.
    cls.GetAnnotation(created.Value(), [&](Optional<AnnotationData> data) {
        fetched = data;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_TRUE(fetched.OnSome());
    EXPECT_EQ(fetched.Value().Name, "Renamed");

    // An empty companion file removes it: "removeMetaFile" and an empty "metaFile" part.
    finished = false;
    Optional<AnnotationData> updated;
    AnnotationData current = fetched.Value();
    cls.UpdateAnnotation(current, R"({"version":"0.5"})", Optional<std::string>::CreateSome(""), [&](auto data) {
        updated = data;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_TRUE(updated.OnSome());
    requests = NewRequests();
    EXPECT_EQ(requests.back()["query"]["removeMetaFile"], "true");
    EXPECT_EQ(requests.back()["formParts"],
              nlohmann::json::array({"timestamp", "signature", "tvaFile", "metaFile", "---"}));

    finished = false;
    // An absent companion file means "leave it alone", unlike the empty string above: neither the
    // removal flag nor a "metaFile" part is sent.
    cls.UpdateAnnotation(current, R"({"version":"0.5"})", Optional<std::string>::CreateNone(),
                         [&](auto) { finished = true; });
    ASSERT_TRUE(Pump([&] { return finished; }));
    requests = NewRequests();
    EXPECT_FALSE(requests.back()["query"].contains("removeMetaFile"));
    EXPECT_EQ(requests.back()["formParts"], nlohmann::json::array({"timestamp", "signature", "tvaFile", "---"}));

    finished = false;
    bool deleted = false;
    cls.DeleteAnnotation(current, [&](bool ok) {
        deleted = ok;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(NewRequests().back()["method"], "DELETE");

    finished = false;
    // Filled with a value first, so that the final check passes only if the callback really
    // replaced it with an empty result.
    fetched = Optional<AnnotationData>::CreateSome(AnnotationData{});
    // The local copy keeps its id after the deletion, which makes it possible to ask for the set
    // that is gone.
    cls.GetAnnotation(current, [&](Optional<AnnotationData> data) {
        fetched = data;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    EXPECT_TRUE(fetched.OnNone()) << "a deleted set is gone";
}

TEST_F(CatalogueTest, EmptyIdsAreSentAsPlaceholders) {
    const CLS cls(Service(LobbyAppId), false, ServerSettings());
    // A counter instead of a flag, because three calls run at once and the wait may end only when
    // the last has answered. Their answers are ignored; only the paths matter.
    int finished = 0;
    cls.GetAnnotation(AnnotationData{}, [&](auto) { ++finished; });
    cls.DeleteAnnotation(AnnotationData{}, [&](bool) { ++finished; });
    cls.UpdateAnnotationName(AnnotationData{}, "x", [&](bool) { ++finished; });
    ASSERT_TRUE(Pump([&] { return finished == 3; }));
    std::vector<std::string> paths;
    for (const auto& request : NewRequests()) paths.push_back(request["path"]);
    // Operations use different placeholders for an empty id, so both forms must occur. The search
    // ignores position, since calls running together may be logged in any order.
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/cls/arannotation/---"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "/cls/arannotation/-"), paths.end());
}

TEST_F(CatalogueTest, ServicesWithoutAHostTakeTheirsFromTheClientsSettings) {
    // The account names no service domains, so every listed host is made from the settings given.
    NetworkSettings settings = Server().Settings();
    settings.apiDomainSuffix = "-api.other.test";
    bool finished = false;
    Optional<std::vector<CLSInfo>> services;
    // The minimum of 0.0 keeps old versions in the list. No request goes to the changed hosts;
    // only the names made for them are compared.
    DevCenter(DemoAccess(), DemoToken, false, settings).GetVelaCLSList(VersionNumber(0, 0), [&](auto, auto listed) {
        services = listed;
        finished = true;
    });
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_TRUE(services.OnSome());
    std::vector<std::string> domains;
    for (const CLSInfo& service : services.Value()) {
        if (service.AppID == LobbyAppId || service.AppID == LegacyAppId) domains.push_back(service.Domain());
    }
    // Sorting removes any dependence on list order; "cls-" comes before "clsv3" because the hyphen
    // sorts below letters.
    std::sort(domains.begin(), domains.end());
    EXPECT_EQ(domains, (std::vector<std::string>{"cls-api.other.test", "clsv3-api.other.test"}));
}

TEST_F(CatalogueTest, AnonymousServiceInfo) {
    bool finished = false;
    Optional<CLSInfo> info;
    DevCenter(DemoAccess(), DemoToken, false, ServerSettings())
        .GetAnonymousCLSInfo(DemoAccess(), LobbyAppId, [&](Optional<CLSInfo> result) {
            info = result;
            finished = true;
        });
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_TRUE(info.OnSome());
    // This lookup goes by app id and keys instead of through the account's list, so the name is
    // made from the id and there is no group.
    EXPECT_EQ(info.Value().Name, std::string("Unknown-") + LobbyAppId);
    EXPECT_EQ(info.Value().Status, 0);
    EXPECT_TRUE(info.Value().Group.OnNone());
    EXPECT_EQ(info.Value().VersionString, "5.0");
    EXPECT_EQ(info.Value().MappedVersion, "Vela 5");

    finished = false;
    Optional<BlocksInfo> blocks;
    DevCenter(DemoAccess(), DemoToken, false, ServerSettings())
        .GetAnonymousBlocksInfo(DemoAccess(), BlocksAppId, [&](Optional<BlocksInfo> result) {
            blocks = result;
            finished = true;
        });
    ASSERT_TRUE(Pump([&] { return finished; }));
    ASSERT_TRUE(blocks.OnSome());
    EXPECT_EQ(blocks.Value().VersionString, "4.0");
    // The same version mapping applies to block storage with its own product word: 5.0 gave "Vela
    // 5" above, 4.0 gives "Maps 4" here.
    EXPECT_EQ(blocks.Value().MappedVersion, "Maps 4");
    EXPECT_EQ(blocks.Value().Domain(), "armapv3" VELA_API_DOMAIN_SUFFIX);
}

TEST_F(CatalogueTest, BlockStorageServicesEveryPageEndsInFinish) {
    std::vector<BlocksInfo> all;
    bool finished = false;
    bool success = false;
    DevCenter(DemoAccess(), DemoToken, false, ServerSettings())
        .GetVelaBlocksList(
            VersionNumber(3, 0),
            [&](std::vector<BlocksInfo> items, PageInfo) {
                // Pages arrive separately and are appended in order; the second callback alone
                // reports the overall result and ends the wait.
                all.insert(all.end(), items.begin(), items.end());
                return true;
            },
            [&](bool ok, Optional<PageInfo>) {
                success = ok;
                finished = true;
            },
            Optional<Network::StartPageInfo>::CreateSome(Network::StartPageInfo(1, 1)));
    ASSERT_TRUE(Pump([&] { return finished; }));
    std::size_t pages = 0;
    for (const auto& request : NewRequests()) {
        // The log also holds requests for other paths, which would spoil the page count.
        if (request["path"] != "/cloud/spatialmaps") continue;
        ++pages;
        EXPECT_EQ(request["query"]["size"], "1");
        EXPECT_EQ(request["query"]["scale"], "2");
        EXPECT_EQ(request["queryKeys"], nlohmann::json::array({"page", "size", "scale", "token"}));
    }
    ASSERT_GE(pages, 1u);
    ASSERT_TRUE(success);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].AppID, BlocksAppId);
    EXPECT_EQ(all[0].MappedVersion, "Maps 4");
    // With one item per page, page requests and items must match: three items take three requests.
    // An extra request for an empty page, or an item dropped by the version filter, would break
    // this.
    EXPECT_EQ(pages, all.size());
}

}  // namespace
}  // namespace Tessel::Vela::Service::Testing
