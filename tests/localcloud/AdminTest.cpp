#include "CloudTestSupport.h"

#include "world/AtomicFile.h"

#include <sys/stat.h>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

using AdminTest = InProcessCloud;

TEST_F(AdminTest, AnswersOnlyOnItsHostAndOnlyWithTheTokenOfTheStateFolder) {
    const std::string token = server->AdminToken();
    ASSERT_EQ(token.size(), 64u);
    const auto file = server->StateDir() / "admin-token";
    EXPECT_EQ(ReadWholeFile(file), token + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    struct Case {
        std::string Host;
        Entries Headers;
        long Status;
    };
    const Case cases[] = {
        {"admin.vela.example", {{"Authorization", "Bearer " + token}}, 200},
        {"admin.vela.example", {}, 401},
        {"admin.vela.example", {{"Authorization", "Bearer " + std::string(64, '0')}}, 401},
        {"admin.vela.example", {{"Authorization", token}}, 401},                    // no scheme
        {"admin.vela.example", {{"Authorization", "Bearer " + token + "0"}}, 401},  // longer
        {"account.vela.example", {{"Authorization", "Bearer " + token}}, 404},      // another host
        {"clsv3-api.vela.example", {{"Authorization", "Bearer " + token}}, 404},
    };
    for (const auto& c : cases) {
        auto result = client->Get("https://" + c.Host + "/__admin/faults", c.Headers);
        EXPECT_EQ(result.Status, c.Status) << c.Host << " " << (c.Headers.empty() ? "" : c.Headers[0].second);
    }
    // Refused admin calls change nothing: the rules are still empty.
    auto deleted = client->Send("DELETE", "https://admin.vela.example/__admin/requests", {}, {});
    EXPECT_EQ(deleted.Status, 401);
    EXPECT_EQ(AdminCall("GET", "/__admin/faults").JsonBody()["faults"].size(), 0u);
}

TEST_F(AdminTest, EachStartWritesAFreshToken) {
    const std::string first = server->AdminToken();
    StartServer(ServerOptions{});
    EXPECT_NE(server->AdminToken(), first);
    EXPECT_EQ(ReadWholeFile(server->StateDir() / "admin-token"), server->AdminToken() + "\n");
    EXPECT_EQ(AdminCall("GET", "/__admin/requests").Status, 200);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
