#include "CloudTestSupport.h"

#include "support/LocalCloudProcess.h"
#include "world/AtomicFile.h"

#include <sys/wait.h>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

using Vela::Testing::LocalCloudProcess;

TEST(LocalCloudProcessTest, ServesOverVerifiedTlsAndStopsCleanlyOnSigterm) {
    Tessel::Testing::TemporaryFolder state;
    LocalCloudProcess::Options options;
    options.StateDir = state.path();
    LocalCloudProcess cloud(options);
    EXPECT_GT(cloud.Port(), 0);
    EXPECT_EQ(cloud.CaPath(), state.path() / "ca.pem");
    EXPECT_EQ(cloud.ConnectTo(), "::127.0.0.1:" + std::to_string(cloud.Port()));
    EXPECT_NE(ReadWholeFile(cloud.CaPath()).find("BEGIN CERTIFICATE"), std::string::npos);

    {
        HttpsClient client(cloud.Port(), cloud.CaPath());
        // Hosts of every kind are covered by the server certificate.
        for (const char* url : {"https://versions.vela.example/public/versions/cls-table",
                                "https://download.vela.example/files/velastudio",
                                "https://clsv3-api.vela.example/cls/arannotations", "https://cls.vela.example/"}) {
            auto result = client.Get(url);
            EXPECT_EQ(result.Code, CURLE_OK) << url << ": " << result.Error;
            EXPECT_NE(result.Status, 0) << url;
        }
        auto login =
            client.PostUrlEncoded("https://account.vela.example/user/login/mobile", "username=demo&password=vela-demo");
        EXPECT_EQ(login.Status, 200);

        // Without the local CA the certificate does not verify.
        Tessel::Testing::TemporaryFolder other;
        client.SetCaFile(SampleWorldFolder() / "world.json");
        EXPECT_NE(client.Get("https://versions.vela.example/public/versions/cls-table").Code, CURLE_OK);
    }
    int status = cloud.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(cloud.Running());
    // The generated keys stay private to their owner.
    auto permissions = std::filesystem::status(state.path() / "ca-key.pem").permissions();
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

// It holds the accounts' secrets and its CA key: no core dump may carry them.
TEST(LocalCloudProcessTest, LeavesNoCoreDump) {
    Tessel::Testing::TemporaryFolder state;
    LocalCloudProcess::Options options;
    options.StateDir = state.path();
    LocalCloudProcess cloud(options);
    const std::string limits = ReadWholeFile("/proc/" + std::to_string(cloud.Pid()) + "/limits");
    const auto line = limits.find("Max core file size");
    ASSERT_NE(line, std::string::npos) << limits;
    const std::string text = limits.substr(line, limits.find('\n', line) - line);
    EXPECT_NE(text.find(" 0                    0"), std::string::npos) << text;
}

TEST(LocalCloudProcessTest, KeepsItsCertificateAuthorityAcrossStarts) {
    Tessel::Testing::TemporaryFolder state;
    LocalCloudProcess::Options options;
    options.StateDir = state.path();
    std::string first;
    {
        LocalCloudProcess cloud(options);
        first = ReadWholeFile(cloud.CaPath());
    }
    LocalCloudProcess again(options);
    EXPECT_EQ(ReadWholeFile(again.CaPath()), first);
    HttpsClient client(again.Port(), again.CaPath());
    EXPECT_EQ(client.Get("https://versions.vela.example/public/versions/cls-table").Status, 200);
}

TEST(LocalCloudProcessTest, FaultsFileAddsRules) {
    Tessel::Testing::TemporaryFolder state;
    auto rules = state.path() / "faults.json";
    WriteFileAtomically(rules, R"({"faults":[{"kind":"error","status":502,"pathPrefix":"/public/"}]})");
    LocalCloudProcess::Options options;
    options.ExtraArguments = {"--faults", rules.string()};
    LocalCloudProcess cloud(options);
    HttpsClient client(cloud.Port(), cloud.CaPath());
    EXPECT_EQ(client.Get("https://versions.vela.example/public/versions/cls-table").Status, 502);
    EXPECT_EQ(client.Get("https://download.vela.example/files/velastudio").Status, 200);
}

TEST(LocalCloudProcessTest, AdminHelperSetsFaultsAndReadsTheLog) {
    LocalCloudProcess cloud;
    ASSERT_EQ(cloud.SetFaults(R"({"kind":"error","status":503,"pathPrefix":"/public/"})").Status, 200);
    {
        HttpsClient client(cloud.Port(), cloud.CaPath());
        EXPECT_EQ(client.Get("https://versions.vela.example/public/versions/cls-table").Status, 503);
        // The same client sees 503 before this call and 200 after it, so rules change without a
        // restart.
        ASSERT_EQ(cloud.ClearFaults().Status, 200);
        EXPECT_EQ(client.Get("https://versions.vela.example/public/versions/cls-table").Status, 200);
    }
    auto log = Json::parse(cloud.Requests());
    // Just the two GETs count; the calls that set and cleared the faults are not in the log.
    ASSERT_EQ(log["requests"].size(), 2u);
    EXPECT_EQ(log["requests"][0]["status"], 503);
    EXPECT_EQ(log["requests"][1]["path"], "/public/versions/cls-table");
}

TEST(LocalCloudProcessTest, ABrokenWorldFailsTheStartWithTheReason) {
    WorldCopy world;
    // The JSON breaks off after a colon, so it cannot be parsed.
    WriteFileAtomically(world.Folder() / "groups.json", "[{\"id\": ");
    LocalCloudProcess::Options options;
    options.World = world.Folder();
    try {
        LocalCloudProcess cloud(options);
        FAIL() << "the server started on a broken world";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("groups.json"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

TEST(LocalCloudProcessTest, StopsPromptlyWhileAClientKeepsItsConnectionOpen) {
    Vela::Testing::LocalCloudProcess cloud;
    HttpsClient client(cloud.Port(), cloud.CaPath());
    ASSERT_EQ(client.Get("https://versions.vela.example/public/versions/cls-table").Status, 200);
    // The client's keep-alive connection is still open here; the default grace would be 10 s.
    int status = cloud.Stop(std::chrono::milliseconds(3000));
    // A process killed by a signal makes WIFEXITED false, so waiting for the idle connection
    // beyond 3 s shows as a failure and not merely as a slow test.
    ASSERT_TRUE(WIFEXITED(status)) << "killed after the grace period";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
