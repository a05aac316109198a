/*
 * Checks the read-only catalogue calls of the in-process server: the account's service groups and
 * block storage services, public service info, version name tables and the authoring tool's table.
 * All requests are GETs; the developer centre's two account lists need the token in the query, and
 * the others here go without one. The tests fix the JSON member names that clients read, along
 * with some seeded values. Refusals are checked by HTTP status and in places by the code in the
 * body too.
 */
#include "CloudTestSupport.h"

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

class CatalogueTest : public InProcessCloud {};

const std::string DevCenter = "https://devcenter.vela.example";

TEST_F(CatalogueTest, GroupsListTheAccountsServicesWithTheirWireMembers) {
    auto result = client->Get(DevCenter + "/cloud/vela-blocks/groups?token=" + DemoToken);
    ASSERT_EQ(result.Status, 200) << result.Body;
    auto body = result.JsonBody();
    EXPECT_EQ(body["code"], 0);
    ASSERT_EQ(body["value"].size(), 2u);
    const auto& campus = body["value"][0];
    EXPECT_EQ(campus["id"], "grp-campus-01");
    // The flag is the number 0 or 1; a JSON false would not compare equal to 0. The member name
    // has to keep this spelling, which is the one on the wire.
    EXPECT_EQ(campus["isTrail"], 0);
    EXPECT_EQ(campus["createTime"], 1688169600000LL);
    for (const char* key : {"name", "qps", "region", "status", "cls"}) EXPECT_TRUE(campus.contains(key)) << key;
    // The sizes are asserted before indexing, because reading past the end of an array through a
    // const reference is undefined in the JSON library.
    ASSERT_EQ(campus["cls"].size(), 2u);
    const auto& lobby = campus["cls"][0];
    EXPECT_EQ(lobby["uuid"], LobbyApp);
    EXPECT_EQ(lobby["ver"], "5.0");
    EXPECT_EQ(lobby["apiVer"], "3.0");
    EXPECT_EQ(lobby["feature"], 1);
    for (const char* key : {"name", "region", "status", "appUrl"}) EXPECT_TRUE(lobby.contains(key)) << key;
    const auto& trial = body["value"][1];
    EXPECT_EQ(trial["isTrail"], 1);
    EXPECT_EQ(trial["cls"].size(), 3u);
}

TEST_F(CatalogueTest, DeveloperCentreRefusesAMissingOrWrongToken) {
    // The last query sends the API secret, a real credential of the same account, which must not
    // pass for the token.
    for (const std::string& query :
         std::vector<std::string>{"", "?token=", "?token=wrong", std::string("?token=") + DemoSecret}) {
        auto groups = client->Get(DevCenter + "/cloud/vela-blocks/groups" + query);
        EXPECT_EQ(groups.Status, 401) << query;
        EXPECT_EQ(groups.JsonBody()["code"], 401) << query;
        // This address already has a query, so the leading ? is swapped for &: "?token=wrong"
        // becomes "&token=wrong". The empty case is handled apart because substr(1) on an empty
        // string throws.
        auto maps = client->Get(DevCenter + "/cloud/spatialmaps?page=1&size=10&scale=2" +
                                (query.empty() ? "" : "&" + query.substr(1)));
        EXPECT_EQ(maps.Status, 401) << query;
    }
}

TEST_F(CatalogueTest, BlockStorageServicesComeInPages) {
    struct Case {
        int Page, Size;
        std::vector<std::string> Names;
        int TotalPages;
    };
    // Two services at size 1 make two pages. Page 3 lies past the end and has no items, but still
    // reports a count of 2 and two pages.
    const Case cases[] = {
        {1, 10, {"Campus maps", "Archive maps"}, 1},
        {1, 1, {"Campus maps"}, 2},
        {2, 1, {"Archive maps"}, 2},
        {3, 1, {}, 2},
    };
    for (const auto& c : cases) {
        auto url = DevCenter + "/cloud/spatialmaps?page=" + std::to_string(c.Page) + "&size=" + std::to_string(c.Size) +
                   "&scale=2&token=" + DemoToken;
        auto body = client->Get(url).JsonBody();
        EXPECT_EQ(body["code"], 0);
        std::vector<std::string> names;
        for (const auto& item : body["items"]) names.push_back(item["name"]);
        EXPECT_EQ(names, c.Names) << url;
        EXPECT_EQ(body["page"], c.Page);
        EXPECT_EQ(body["size"], c.Size);
        EXPECT_EQ(body["count"], 2);
        EXPECT_EQ(body["totalPage"], c.TotalPages);
    }
    auto body = client->Get(DevCenter + "/cloud/spatialmaps?page=1&size=1&scale=2&token=" + DemoToken).JsonBody();
    for (const char* key : {"id", "name", "uuid", "ver", "apiVer", "status", "scale", "region", "isTrail"})
        EXPECT_TRUE(body["items"][0].contains(key)) << key;
    // Pages count from 1. Page 0 is an error, unlike a page past the end.
    EXPECT_EQ(client->Get(DevCenter + "/cloud/spatialmaps?page=0&size=1&token=" + DemoToken).Status, 400);
}

TEST_F(CatalogueTest, AnonymousInfoOfBothServiceKinds) {
    auto cls = client->Get(std::string("https://info.vela.example/anonymous/cls/") + LobbyApp).JsonBody();
    EXPECT_EQ(cls["code"], 0);
    // The same values appear in the group list under the shorter names ver and apiVer; here the
    // members are version and apiVersion.
    EXPECT_EQ(cls["version"], "5.0");
    EXPECT_EQ(cls["apiVersion"], "3.0");
    EXPECT_EQ(cls["feature"], 1);
    EXPECT_EQ(cls["appUrl"], std::string("https://cls.vela.example/localize/") + LobbyApp);
    auto blocks =
        client->Get(std::string("https://info.vela.example/anonymous/spatialmaps/") + CampusBlocksApp).JsonBody();
    EXPECT_EQ(blocks["code"], 0);
    EXPECT_EQ(blocks["version"], "4.0");
    EXPECT_EQ(blocks["scale"], 2);
    auto missing = client->Get("https://info.vela.example/anonymous/cls/unknown-app");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(missing.JsonBody()["code"], 404);
}

TEST_F(CatalogueTest, VersionNameTablesAreObjectsOfStrings) {
    for (const char* name : {"cls", "armap", "product"}) {
        auto result = client->Get(std::string("https://versions.vela.example/public/versions/") + name + "-table");
        ASSERT_EQ(result.Status, 200) << name;
        auto table = result.JsonBody();
        ASSERT_TRUE(table.is_object());
        // The loop below would pass on an empty table, so this is checked separately.
        EXPECT_FALSE(table.empty()) << name;
        for (const auto& [key, value] : table.items()) EXPECT_TRUE(value.is_string()) << name << " " << key;
    }
    EXPECT_EQ(client->Get("https://versions.vela.example/public/versions/cls-table").JsonBody()["V5.0"], "Vela 5");
    EXPECT_EQ(client->Get("https://versions.vela.example/public/versions/other-table").Status, 404);
}

TEST_F(CatalogueTest, AuthoringToolTableAndHighDefinitionList) {
    auto table = client->Get("https://download.vela.example/files/velastudio").JsonBody();
    EXPECT_EQ(table["latest"], "2.7.0+3479.29312eeb");
    EXPECT_TRUE(table["clsMin"].is_object());
    EXPECT_TRUE(table["blockMin"].is_object());
    EXPECT_TRUE(table["changeLog"].contains("zh"));
    auto high = client->Get(DevCenter + "/cloud/anonymous/map360/high").JsonBody();
    EXPECT_EQ(high["code"], 0);
    // Comparing the whole array also catches an extra uuid.
    EXPECT_EQ(high["uuids"], Json::array({CampusBlocksApp}));
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
