// vela-toolbox cloud services|annotations|download|blocks against vela-localcloud.
#include "service/CloudFixture.h"

#include "support/CommandRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace Tessel::Vela::Service::Testing {
namespace {

using Tessel::Testing::CommandOutcome;
using Tessel::Testing::RunToolboxCommand;

// Runs the toolbox's cloud commands against the fixture's server and checks exit status, standard
// output and standard error. Each test gets a fresh folder holding network.json, which Run passes
// to the command, so tests that count files in the folder must include it.
class CloudCommandsTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        // The process id keeps test processes running at the same time apart. Tests within one
        // process share the path, which is why TearDown removes it.
        folder = std::filesystem::temp_directory_path() / ("vela-cloud-cli-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const auto settings = Server().Settings();
        nlohmann::json file = {{"caFile", settings.caFile}, {"connectTo", settings.connectTo}};
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a command reads it.
        std::ofstream(folder / "network.json") << file.dump();
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw, and the base TearDown still runs.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        CloudTest::TearDown();
    }

    // By default the demo password is supplied as one line of input. Tests of a wrong or missing
    // password pass their own text instead.
    CommandOutcome Run(std::vector<std::string> arguments,
                       const std::string& input = std::string(DemoPassword) + "\n") {
        arguments.push_back("--network");
        arguments.push_back((folder / "network.json").string());
        auto outcome = RunToolboxCommand(arguments, input);
        // Every command started through Run is also checked for leaked secrets on both streams.
        // EXPECT is needed here because the ASSERT macros only work in functions returning void.
        for (const std::string& secret :
             {std::string(DemoApiSecret), std::string(DemoToken), std::string(DemoPassword)}) {
            EXPECT_EQ(outcome.out.find(secret), std::string::npos) << "secret on standard output";
            EXPECT_EQ(outcome.err.find(secret), std::string::npos) << "secret on standard error";
        }
        return outcome;
    }

    static nlohmann::json Json(const CommandOutcome& outcome) {
        // With exceptions turned off, bad JSON comes back as a discarded value, so the failure
        // message can show what the command printed.
        auto json = nlohmann::json::parse(outcome.out, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << outcome.out << outcome.err;
        return json;
    }

    static std::string Read(const std::filesystem::path& path) {
        // Binary mode prevents newline translation, so the text's size can be compared with a byte
        // count.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
};

// A JSON string as the toolbox writes it (escapes included).
const std::string JsonString = R"("(?:[^"\\]|\\.)*")";

// Standard output holds `pattern` (members in this order, nothing between them).
::testing::AssertionResult PrintsInOrder(const CommandOutcome& outcome, const std::string& pattern) {
    if (std::regex_search(outcome.out, std::regex(pattern))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << pattern << " in " << outcome.out;
}

TEST_F(CloudCommandsTest, ServicesListsGroupsAndServices) {
    const auto outcome = Run({"cloud", "services", "--user", DemoUser});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto json = Json(outcome);
    ASSERT_EQ(json["groups"].size(), 2u);
    EXPECT_EQ(json["groups"][0]["name"], "Campus");
    // The checks inside the loop run only when the lobby service is listed; the flag makes its
    // absence a failure too.
    bool lobby = false;
    for (const auto& service : json["services"]) {
        EXPECT_NE(service["name"], "Old site") << "below the minimum version 3.0";
        if (service["appId"] == LobbyAppId) {
            lobby = true;
            EXPECT_EQ(service["mappedVersion"], "Vela 5");
            EXPECT_EQ(service["statusText"], "使用中");
            EXPECT_EQ(service["group"], "grp-campus-01");
        }
    }
    EXPECT_TRUE(lobby);
}

TEST_F(CloudCommandsTest, NetworkSettingsGivenBeforeTheCommandHoldForIt) {
    // Calls the toolbox directly because Run would put --network after the command, and the
    // position before it is what this test is about.
    const auto outcome =
        RunToolboxCommand({"--network", (folder / "network.json").string(), "cloud", "services", "--user", DemoUser},
                          std::string(DemoPassword) + "\n");
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(Json(outcome)["groups"].size(), 2u);
}

TEST_F(CloudCommandsTest, WrongPasswordFailsOnStandardError) {
    const auto outcome = Run({"cloud", "services", "--user", DemoUser}, "not-it\n");
    EXPECT_EQ(outcome.exitStatus, 1);
    // Standard output stays empty on failure, so a script reading it never gets half a result.
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_NE(outcome.err.find("sign-in failed"), std::string::npos) << outcome.err;
    // Run looks for the demo secrets only, so the rejected password needs its own check.
    EXPECT_EQ(outcome.err.find("not-it"), std::string::npos);
}

// An account service that cannot be reached is not a wrong password: the message says which it is.
TEST_F(CloudCommandsTest, AnUnreachableAccountServiceIsNotAWrongPassword) {
    struct Case {
        const char* name;
        nlohmann::json network;
        std::string password;
        std::string said;
    };
    const auto settings = Server().Settings();
    const std::vector<Case> cases = {
        {"refused connection",
         {{"caFile", settings.caFile}, {"connectTo", {"::127.0.0.1:1"}}},
         DemoPassword,
         "the account service cannot be reached"},
        {"untrusted certificate",
         {{"connectTo", settings.connectTo}},
         DemoPassword,
         "the account service cannot be reached"},
        {"wrong password",
         {{"caFile", settings.caFile}, {"connectTo", settings.connectTo}},
         "not-it",
         "wrong user name or password"},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / "case.json") << c.network.dump();
        const auto outcome = RunToolboxCommand(
            {"cloud", "services", "--user", DemoUser, "--network", (folder / "case.json").string()}, c.password + "\n");
        EXPECT_EQ(outcome.exitStatus, 1) << c.name;
        EXPECT_TRUE(outcome.out.empty()) << c.name;
        EXPECT_NE(outcome.err.find("sign-in failed for user " + std::string(DemoUser) + ": " + c.said),
                  std::string::npos)
            << c.name << ": " << outcome.err;
        const bool wrongPasswordSaid = outcome.err.find("wrong user name or password") != std::string::npos;
        EXPECT_EQ(wrongPasswordSaid, c.said == "wrong user name or password") << c.name << ": " << outcome.err;
    }
}

TEST_F(CloudCommandsTest, MissingPasswordFails) {
    // Empty input means that not even a blank line arrives where the password is expected.
    const auto outcome = Run({"cloud", "services", "--user", DemoUser}, "");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("no password"), std::string::npos) << outcome.err;
}

TEST_F(CloudCommandsTest, AnnotationsAllPagesOrOnePage) {
    const auto all = Run({"cloud", "annotations", "--user", DemoUser, "--app-id", LobbyAppId, "--size", "5"});
    ASSERT_EQ(all.exitStatus, 0) << all.err;
    const auto allJson = Json(all);
    EXPECT_EQ(allJson["annotations"].size(), 12u);
    EXPECT_EQ(allJson["page"]["pages"], 3);
    EXPECT_EQ(NewRequests("/cls/arannotations").size(), 3u);

    const auto one =
        Run({"cloud", "annotations", "--user", DemoUser, "--app-id", LobbyAppId, "--page", "2", "--size", "5"});
    ASSERT_EQ(one.exitStatus, 0) << one.err;
    const auto oneJson = Json(one);
    ASSERT_EQ(oneJson["annotations"].size(), 5u);
    EXPECT_EQ(oneJson["page"]["no"], 2);
    EXPECT_EQ(oneJson["annotations"][0]["id"], allJson["annotations"][5]["id"]);
    EXPECT_TRUE(PrintsInOrder(one, R"("page":\{"no":2,"size":5,"total":12,"pages":3\}\})"));
    EXPECT_TRUE(PrintsInOrder(one, R"("annotations":\[\{"id":)" + JsonString + R"(,"name":)" + JsonString +
                                       R"(,"tvaUrl":)" + JsonString + R"(,"metaUrl":)" + JsonString + R"(\},\{)"));
}

// Paging ends: a server that answers every page as "page N of 2147483647" is held to the item total
// of its first answer (12 sets in pages of 5: 3 pages), and the list fails.
TEST_F(CloudCommandsTest, AnnotationsFromAServerOfEndlessPagesStopAndFail) {
    SetFaults({{"kind", "endlessPages"}, {"pathPrefix", "/cls/arannotations"}});
    const auto outcome = Run({"cloud", "annotations", "--user", DemoUser, "--app-id", LobbyAppId, "--size", "5"});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    EXPECT_EQ(NewRequests("/cls/arannotations").size(), 3u);
    EXPECT_NE(outcome.err.find("2147483647"), std::string::npos) << outcome.err;
}

TEST_F(CloudCommandsTest, AnnotationsOfAnUnknownServiceFail) {
    const auto outcome = Run({"cloud", "annotations", "--user", DemoUser, "--app-id", "nope"});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("no localization service nope"), std::string::npos) << outcome.err;
}

TEST_F(CloudCommandsTest, BlocksWithAFilter) {
    const auto outcome =
        Run({"cloud", "blocks", "--user", DemoUser, "--app-id", LobbyAppId, "--filter", "Roof \"north\""});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto json = Json(outcome);
    ASSERT_EQ(json["blocks"].size(), 1u);
    EXPECT_EQ(json["blocks"][0]["block"]["name"], "Roof \"north\"");

    const auto unfiltered = Run({"cloud", "blocks", "--user", DemoUser, "--app-id", LobbyAppId});
    ASSERT_EQ(unfiltered.exitStatus, 0) << unfiltered.err;
    const auto all = Json(unfiltered);
    ASSERT_EQ(all["blocks"].size(), 4u);
    for (const auto& block : all["blocks"]) {
        if (block["shell"]["type"] != "merged-cluster") continue;
        EXPECT_EQ(block["tiles"][0]["block"]["name"], "East 2");
    }
    const std::string printedBlock =
        R"(\{"id":)" + JsonString + R"(,"name":)" + JsonString + R"(,"timestamp":)" + JsonString + R"(\})";
    EXPECT_TRUE(PrintsInOrder(unfiltered, R"(\},"block":)" + printedBlock + R"(,"tiles":\[)"));
    EXPECT_TRUE(PrintsInOrder(unfiltered, R"("tiles":\[\{"block":)" + printedBlock + R"(,"id":)" + JsonString +
                                              R"(,"uuid":)" + JsonString + R"(,"tvmUrl":)" + JsonString +
                                              R"(,"trajectoryUrl":)" + JsonString + R"(\}[,\]])"));
}

TEST_F(CloudCommandsTest, BlocksWithAMapLeftOutExitsOneAndNamesIt) {
    const std::string corridor = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02";
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/block/v3/" + corridor},
               {"status", 404},
               {"body", R"({"statusCode": 404, "msg": "no such block"})"}});
    const auto outcome = Run({"cloud", "blocks", "--user", DemoUser, "--app-id", LobbyAppId});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    const auto json = Json(outcome);
    EXPECT_EQ(json["blocks"].size(), 3u) << "the maps that were described are still listed";
    ASSERT_EQ(json["lost"].size(), 1u);
    EXPECT_EQ(json["lost"][0]["blockId"], corridor);
    EXPECT_TRUE(
        PrintsInOrder(outcome, R"("lost":\[\{"blockId":")" + corridor + R"(","reason":)" + JsonString + R"(\}\]\})"));
    EXPECT_NE(outcome.err.find("1 of 4 maps"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find(corridor + ": status 404: no such block"), std::string::npos) << outcome.err;
}

// A server's message reaches the terminal without its control characters: an escape sequence would
// retitle and clear it.
TEST_F(CloudCommandsTest, AServersMessageReachesTheTerminalWithoutItsControls) {
    const std::string corridor = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02";
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/block/v3/" + corridor},
               {"status", 404},
               {"body", nlohmann::json{{"statusCode", 404}, {"msg", "gone\x1b]0;owned\x07\x1b[2J\rhidden"}}.dump()}});
    const auto outcome = Run({"cloud", "blocks", "--user", DemoUser, "--app-id", LobbyAppId});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    EXPECT_EQ(outcome.err.find_first_of("\x1b\x07\r"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("gone\\x1b]0;owned\\x07\\x1b[2J\\x0dhidden"), std::string::npos) << outcome.err;
}

TEST_F(CloudCommandsTest, DownloadWritesTheFileAndReportsProgress) {
    // SetUp does not create the "sub" folder, so the command has to make it before writing.
    const auto out = folder / "sub" / "velastudio.json";
    const auto outcome =
        Run({"cloud", "download", "https://" VELA_DOWNLOAD_HOST "/files/velastudio", "--out", out.string()});
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const std::string bytes = Read(out);
    EXPECT_NE(bytes.find("\"latest\""), std::string::npos);
    // The reported count must equal the size of the file actually on disk.
    EXPECT_EQ(Json(outcome)["bytes"], bytes.size());
    // Progress belongs on standard error, which leaves standard output as plain JSON that can be
    // parsed.
    EXPECT_NE(outcome.err.find("download: 100%"), std::string::npos) << outcome.err;
}

TEST_F(CloudCommandsTest, FailedDownloadKeepsTheOldFile) {
    const auto out = folder / "kept.json";
    // Puts content at the target path first, so the test can tell whether a failed download
    // touches it.
    std::ofstream(out) << "old content";
    const auto outcome =
        Run({"cloud", "download", "https://" VELA_DOWNLOAD_HOST "/files/none?token=abc", "--out", out.string()});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(Read(out), "old content");
    // The address is repeated in the error message with its token value masked.
    EXPECT_NE(outcome.err.find("token=***"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("token=abc"), std::string::npos) << outcome.err;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    // The two files are network.json from SetUp and kept.json; a third would be a leftover of the
    // failed download.
    EXPECT_EQ(files, 2u) << "no temporary file is left behind";
}

// A writer never turns what is not its file into one: a FIFO named as the output stays a FIFO.
TEST_F(CloudCommandsTest, DownloadRefusesAnOutputThatIsNotARegularFile) {
    const auto fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto outcome =
        Run({"cloud", "download", "https://" VELA_DOWNLOAD_HOST "/files/velastudio", "--out", fifo.string()});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("a FIFO, not a regular file"), std::string::npos) << outcome.err;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// The most memory a download run of the toolbox held (its peak resident size, in KiB), and whether
// it exited 0.
std::pair<long, bool> DownloadPeakKilobytes(const std::string& url, const std::filesystem::path& out,
                                            const std::filesystem::path& network) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(VELA_TOOLBOX_EXE, VELA_TOOLBOX_EXE, "cloud", "download", url.c_str(), "--out", out.c_str(), "--network",
                network.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return {-1, false};
    return {usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// Under the thread sanitizer every byte the program touches also costs its shadow memory, so the
// resident size says nothing about how much the program itself held.
#if defined(__SANITIZE_THREAD__)
constexpr bool ResidentSizeIsTheProgramsOwn = false;
#else
constexpr bool ResidentSizeIsTheProgramsOwn = true;
#endif

// A compressed answer is limited while it inflates, and the memory held for it stays within its limit:
// growing by doubling would hold half as much again.
TEST_F(CloudCommandsTest, AnInflatingAnswerHoldsNoMoreMemoryThanItsLimit) {
    constexpr long limit = 16 * 1024 * 1024;
    SetFaults({{"kind", "error"},
               {"pathPrefix", "/files/bomb"},
               {"status", 200},
               {"body", std::string(3 * limit, ' ')}});  // about 100 KiB on the wire, gzip-compressed
    const auto settings = Server().Settings();
    const auto network = folder / "limited.json";
    std::ofstream(network) << nlohmann::json{
        {"caFile", settings.caFile},
        {"connectTo", settings.connectTo},
        {"maxAnswerBytes", limit}}.dump();
    const auto [baseline, fetched] =
        DownloadPeakKilobytes("https://" VELA_DOWNLOAD_HOST "/files/velastudio", folder / "small.json", network);
    ASSERT_TRUE(fetched);
    const auto [peak, bombed] =
        DownloadPeakKilobytes("https://" VELA_DOWNLOAD_HOST "/files/bomb", folder / "bomb.json", network);
    EXPECT_FALSE(bombed) << "the answer is over its limit";
    EXPECT_FALSE(std::filesystem::exists(folder / "bomb.json"));
    if (ResidentSizeIsTheProgramsOwn) {
        EXPECT_LT(peak - baseline, limit / 1024 * 5 / 4) << "peak " << peak << " KiB, without the answer " << baseline;
    }
}

TEST_F(CloudCommandsTest, DownloadOfAPlainHttpAddressIsRefused) {
    const auto out = folder / "clear.json";
    const auto outcome =
        Run({"cloud", "download", "http://" VELA_DOWNLOAD_HOST "/files/velastudio", "--out", out.string()});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("https://"), std::string::npos) << outcome.err;
    // The refusal must come before any output file is created, and the next check expects no
    // request to have been recorded by the server either.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(CloudCommandsTest, BadNetworkFileIsRejected) {
    // The file is valid JSON with a key the command does not accept, and the error has to name
    // that key. Run is not used because it would add a second --network option.
    std::ofstream(folder / "bad.json") << R"({"devCenter": "https://x"})";
    const auto outcome =
        RunToolboxCommand({"cloud", "services", "--user", DemoUser, "--network", (folder / "bad.json").string()},
                          std::string(DemoPassword) + "\n");
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("devCenter"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace Tessel::Vela::Service::Testing
