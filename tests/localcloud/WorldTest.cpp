#include "CloudTestSupport.h"

#include "world/AtomicFile.h"
#include "world/World.h"

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

TEST(WorldTest, SampleWorldLoadsWithItsDefaults) {
    auto world = World::Load(SampleWorldFolder());
    ASSERT_EQ(world.Accounts.size(), 1u);
    EXPECT_EQ(world.Accounts[0].Username, "demo");
    EXPECT_EQ(world.Groups.size(), 2u);
    EXPECT_EQ(world.Annotations.size(), 14u);
    const auto* lobby = world.FindService(LobbyApp);
    // Stops the test here on null, because the next lines dereference the pointer.
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->Domain, "clsv3-api.vela.example");
    EXPECT_EQ(lobby->Owner, "demo");
    EXPECT_EQ(world.FindService(LegacyApp)->Domain, "cls-api.vela.example");
}

TEST(WorldTest, BrokenWorldsAreRefusedNamingTheFault) {
    struct Case {
        std::string Name;
        std::string File;
        std::function<void(Json&)> Edit;
        std::string Expected;
    };
    const Case cases[] = {
        {"service of an unknown group", "services.json", [](Json& j) { j[0]["group"] = "nope"; }, "unknown group nope"},
        {"group of an unknown owner", "groups.json", [](Json& j) { j[0]["owner"] = "ghost"; }, "unknown owner ghost"},
        {"map that no storage holds", "services.json", [](Json& j) { j[0]["maps"][0]["uuid"] = "missing"; },
         "unknown map"},
        {"clear-text password", "accounts.json",
         [](Json& j) {
             j[0]["password"] = Json{{"algorithm", "plain"}};
         },
         "pbkdf2-sha256"},
        {"short hash", "accounts.json", [](Json& j) { j[0]["password"]["hash"] = "abcd"; }, "bad password hash"},
        {"set id with a slash", "annotations.json", [](Json& j) { j[0]["arannotationId"] = "../escape"; },
         "may only hold"},
        {"set of an unknown service", "annotations.json", [](Json& j) { j[0]["appId"] = "nope"; }, "unknown service"},
        {"missing document", "annotations.json", [](Json& j) { j[0]["document"] = "documents/none.json"; },
         "none.json"},
        {"document outside the world", "annotations.json", [](Json& j) { j[0]["document"] = "../../../etc/hostname"; },
         "is not a path inside the world"},
        {"document at an absolute path", "annotations.json", [](Json& j) { j[0]["document"] = "/etc/hostname"; },
         "is not a path inside the world"},
        {"table value not a string", "tables.json", [](Json& j) { j["cls"]["V1.0"] = 1; }, "is not a string"},
        {"duplicate account", "accounts.json", [](Json& j) { j.push_back(j[0]); }, "duplicate account demo"},
    };
    for (const auto& c : cases) {
        WorldCopy world;
        auto json = world.Read(c.File);
        c.Edit(json);
        world.Write(c.File, json);
        try {
            World::Load(world.Folder());
            ADD_FAILURE() << c.Name << ": loaded";
        } catch (const WorldError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Expected), std::string::npos) << c.Name << ": " << error.what();
        }
    }
}

TEST(WorldTest, FilesThatAreNotJsonNameTheFile) {
    WorldCopy world;
    // A lone brace opens an object that never ends, so parsing must fail.
    WriteFileAtomically(world.Folder() / "tables.json", "{");
    try {
        World::Load(world.Folder());
        FAIL() << "loaded";
    } catch (const WorldError& error) {
        EXPECT_NE(std::string(error.what()).find("tables.json"), std::string::npos) << error.what();
    }
    EXPECT_THROW(World::Load(world.Folder() / "no-such-folder"), WorldError);
}

TEST(WorldTest, HostOverridesMoveEveryServiceAndTheCertificateFollows) {
    WorldCopy world;
    auto settings = world.Read("world.json");
    settings["hosts"]["devCenter"] = "dev.cloud.test";
    settings["hosts"]["apiDomainSuffix"] = "-api.cloud.test";
    world.Write("world.json", settings);
    Tessel::Testing::TemporaryFolder state;
    ServerOptions options;
    options.WorldFolder = world.Folder();
    options.StateDir = state.path();
    LocalCloudServer server(options);
    server.Start();
    {
        HttpsClient client(server.Port(), server.CaFile());
        auto groups = client.Get(std::string("https://dev.cloud.test/cloud/vela-blocks/groups?token=") + DemoToken);
        EXPECT_EQ(groups.Code, CURLE_OK) << groups.Error;
        EXPECT_EQ(groups.Status, 200);
        Entries entries = {{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"pageNum", "1"}, {"pageSize", "1"}};
        auto list = client.Get("https://clsv3-api.cloud.test/cls/arannotations?" + Query(Sign(entries)));
        EXPECT_EQ(list.Code, CURLE_OK) << list.Error;
        EXPECT_EQ(list.Status, 200);
        EXPECT_EQ(client.Get(std::string("https://devcenter.vela.example/cloud/vela-blocks/groups?token=") + DemoToken)
                      .Status,
                  404);
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

TEST(StateFolderTest, DefaultIsAPrivateFolderPerWorld) {
    WorldCopy first, second;
    auto a = LocalCloudServer::DefaultStateDir(first.Folder());
    auto b = LocalCloudServer::DefaultStateDir(second.Folder());
    EXPECT_NE(a, b);
    // The same world must lead to the same folder again, or a later start would not find its
    // state.
    EXPECT_EQ(a, LocalCloudServer::DefaultStateDir(first.Folder()));
    EXPECT_EQ(a.parent_path().parent_path(), std::filesystem::temp_directory_path());
    // The mask keeps the group and others bits: 0700 leaves none, while 0755 would leave 0055 and
    // fail.
    auto permissions = std::filesystem::status(a.parent_path()).permissions();
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    ServerOptions options;
    options.WorldFolder = first.Folder();
    {
        // The options name no state folder, and ca.pem must exist after construction alone,
        // without Start.
        LocalCloudServer server(options);
        EXPECT_EQ(server.StateDir(), a);
        EXPECT_TRUE(std::filesystem::exists(a / "ca.pem"));
    }
    // The server is gone by now, and with an error code a failed removal does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(a, ignored);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
