// The validation flow of vela-toolbox as a map builder goes through it, driven by --ui-script against
// vela-localcloud: from the menu through sign-in, the service and annotation choice and the on-site
// question into the AR scene; and the password kept across runs by a real Secret Service only.
#include "service/CloudFixture.h"

#include "support/TemporaryFolder.h"
#include "support/CommandRun.h"
#include "support/SecretServiceSession.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace Tessel::Vela::Service::Testing {
namespace {

using Tessel::Testing::TemporaryFolder;
using Tessel::Testing::CommandOutcome;
using Tessel::Testing::RunToolboxCommand;
using Tessel::Testing::SecretServiceSession;

constexpr const char* LoginPath = "Canvas/ValidationTool/LoginView";
constexpr const char* SelectionPath = "Canvas/ValidationTool/AnnotationSelectionView";

class ValidationFlowCommandTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        const auto settings = Server().Settings();
        std::ofstream(folder.path() / "network.json")
            << nlohmann::json{{"caFile", settings.caFile}, {"connectTo", settings.connectTo}}.dump();
        setenv("VELA_DEMO_USER", DemoUser, 1);
        setenv("VELA_DEMO_PASSWORD", DemoPassword, 1);
    }
    void TearDown() override {
        unsetenv("VELA_DEMO_USER");
        unsetenv("VELA_DEMO_PASSWORD");
        CloudTest::TearDown();
    }

    std::filesystem::path Script(const std::string& name, const std::string& steps) const {
        const auto file = folder.path() / name;
        std::ofstream(file) << steps;
        return file;
    }
    // vela-toolbox headless on the test's data folder and network settings, with the UI dump at exit.
    CommandOutcome Run(const std::filesystem::path& script) const {
        return RunToolboxCommand({"--headless", "--data-dir", data().string(), "--network",
                                  (folder.path() / "network.json").string(), "--ui-script", script.string(),
                                  "--dump-ui"});
    }
    std::filesystem::path data() const { return folder.path() / "data"; }

    // The dump printed at exit: the last line of standard output.
    static nlohmann::json FinalDump(const CommandOutcome& run) {
        std::string out = run.out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        const auto json = nlohmann::json::parse(out.substr(out.find_last_of('\n') + 1), nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << run.out;
        return json;
    }
    // The files under `where` that hold `text`.
    static std::vector<std::string> FilesHolding(const std::filesystem::path& where, const std::string& text) {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(where, error)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(in), {}};
            if (content.find(text) != std::string::npos) found.push_back(entry.path().string());
        }
        return found;
    }
    static void ExpectNoPassword(const CommandOutcome& run) {
        EXPECT_EQ(run.out.find(DemoPassword), std::string::npos) << "the password in standard output (dumps)";
        EXPECT_EQ(run.err.find(DemoPassword), std::string::npos) << "the password in the log";
    }

    TemporaryFolder folder;
};

// Signs in from the menu; the first sign-in of the data folder also opens the profile, which is closed.
const char* SignInSteps =
    "{\"click\": \"Canvas/Buttons/ValidationButton\"}\n"
    "{\"type\": {\"env\": \"VELA_DEMO_USER\"}, \"into\": \"Canvas/ValidationTool/LoginView/Username\"}\n"
    "{\"type\": {\"env\": \"VELA_DEMO_PASSWORD\"}, \"into\": \"Canvas/ValidationTool/LoginView/Password\"}\n"
    "{\"key\": \"Return\"}\n"
    "{\"waitActive\": \"Canvas/ValidationTool/AnnotationSelectionView\", \"timeout\": 20}\n"
    "{\"dump\": true}\n";
// A later start: the login view comes filled with the stored user name and (masked) password.
const char* RememberedSteps =
    "{\"click\": \"Canvas/Buttons/ValidationButton\"}\n"
    "{\"waitText\": \"Canvas/ValidationTool/LoginView/Username\", \"equals\": \"demo\"}\n"
    "{\"dump\": true}\n";

TEST_F(ValidationFlowCommandTest, TheDemoScriptGoesFromTheMenuIntoTheArSceneWithTheChoiceInTheSession) {
    SecretServiceSession bus(/*withKeyring=*/false);  // the machine's own keyring stays out of it
    const auto run = Run(std::filesystem::path(VELA_SOURCE_DIR) / "data/ui-scripts/validation-flow.jsonl");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Steps are printed as they start.
    EXPECT_NE(run.err.find("click Canvas/ValidationTool/SelectionTipView/Box/No"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("type $VELA_DEMO_PASSWORD into"), std::string::npos) << run.err;

    const auto dump = FinalDump(run);
    EXPECT_EQ(dump["scene"], "ValidationToolAR");
    const auto& session = dump["session"];
    EXPECT_EQ(session["signedIn"], true);
    EXPECT_EQ(session["allowNoTfsRemote"], true);  // "否"
    EXPECT_EQ(session["service"]["appId"], LobbyAppId);
    EXPECT_EQ(session["service"]["name"], "Lobby");
    EXPECT_EQ(session["annotation"]["name"], "Lobby main");
    EXPECT_TRUE(session["addressReplacement"].is_null());

    // The service list was asked for twice (opening the view, opening the panel) and the sets page by page.
    EXPECT_EQ(NewRequests("/cloud/vela-blocks/groups").size(), 2u);
    // Page 1 when the view opened (page 2 too when it came before the choice), then both again. The
    // requests of the two rounds may overlap on the wire, so their order proves nothing: count them.
    std::map<std::string, std::size_t> pagesAskedFor;
    for (const auto& request : NewRequests("/cls/arannotations"))
        ++pagesAskedFor[request["query"]["pageNum"].get<std::string>()];
    EXPECT_GE(pagesAskedFor["1"], 2u);
    EXPECT_GE(pagesAskedFor["2"], 1u);
    EXPECT_EQ(pagesAskedFor.size(), 2u) << "only the set's two pages exist";
    ExpectNoPassword(run);
    EXPECT_TRUE(FilesHolding(data(), DemoPassword).empty());
}

TEST_F(ValidationFlowCommandTest, ThePasswordIsRememberedOnlyByTheSecretServiceAndFoundNowhereElse) {
    SecretServiceSession keyring;
    const auto first = Run(Script("sign-in.jsonl", SignInSteps));
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(FinalDump(first)["session"]["signedIn"], true);

    // The next start fills both fields and signs in with Return alone.
    const auto second =
        Run(Script("again.jsonl", std::string(RememberedSteps) +
                                      "{\"waitText\": \"Canvas/ValidationTool/LoginView/Password\", "
                                      "\"equals\": \"*********\"}\n"
                                      "{\"key\": \"Return\"}\n"
                                      "{\"waitActive\": \"Canvas/ValidationTool/AnnotationSelectionView\", "
                                      "\"timeout\": 20}\n"));
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(FinalDump(second)["session"]["signedIn"], true);
    EXPECT_EQ(NewRequests("/user/login").size(), 2u);

    for (const CommandOutcome* run : {&first, &second}) ExpectNoPassword(*run);
    EXPECT_EQ(FilesHolding(data(), DemoPassword), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(keyring.keyringFolder(), DemoPassword), std::vector<std::string>{});
    // The user name is the one thing kept in the stored settings.
    EXPECT_FALSE(FilesHolding(data(), "\"Username\"").empty());
}

TEST_F(ValidationFlowCommandTest, WithoutASecretServiceTheUserNameIsKeptButThePasswordIsNot) {
    SecretServiceSession bus(/*withKeyring=*/false);
    const auto first = Run(Script("sign-in.jsonl", SignInSteps));
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    std::size_t warnings = 0;
    for (std::size_t at = 0; (at = first.err.find("passwords are not remembered", at)) != std::string::npos; ++at)
        ++warnings;
    EXPECT_EQ(warnings, 1u) << first.err;

    const auto second = Run(Script("again.jsonl", std::string(RememberedSteps) +
                                                      "{\"waitText\": \"Canvas/ValidationTool/LoginView/Password\", "
                                                      "\"equals\": \"\"}\n"));
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    for (const CommandOutcome* run : {&first, &second}) ExpectNoPassword(*run);
    EXPECT_EQ(FilesHolding(data(), DemoPassword), std::vector<std::string>{});
}

}  // namespace
}  // namespace Tessel::Vela::Service::Testing
