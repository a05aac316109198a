#include "service/CloudFixture.h"

#include "support/CommandRun.h"

#include <random>

namespace Tessel::Vela::Service::Testing {

namespace {

nlohmann::json HashPassword(const std::string& password) {
    const auto outcome = Tessel::Testing::RunCommand(VELA_LOCALCLOUD_EXE, {"--hash-password", "--iterations", "1000"},
                                                     password + "\n");
    if (outcome.exitStatus != 0) throw std::runtime_error("vela-localcloud --hash-password failed: " + outcome.err);
    return nlohmann::json::parse(outcome.out);
}

}  // namespace

WorldCopy::WorldCopy(const std::string& password) {
    std::random_device random;
    folder = std::filesystem::temp_directory_path() / ("vela-service-world-" + std::to_string(random()));
    std::filesystem::copy(Vela::Testing::LocalCloudProcess::SampleWorld(), folder,
                          std::filesystem::copy_options::recursive);
    const nlohmann::json hash = HashPassword(password);
    EditJson("accounts.json", [&](nlohmann::json& accounts) {
        for (auto& account : accounts) {
            if (account["username"] == DemoUser) account["password"] = hash;
        }
    });}

WorldCopy::~WorldCopy() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

CloudServer::CloudServer(std::vector<std::string> extraArguments) : worldCopy(std::make_unique<WorldCopy>()) {
    Vela::Testing::LocalCloudProcess::Options options;
    options.World = worldCopy->path();
    options.ExtraArguments = std::move(extraArguments);
    cloud = std::make_unique<Vela::Testing::LocalCloudProcess>(options);
    NetworkSettings::Apply(Settings());
}

CloudServer::~CloudServer() {
    cloud.reset();
    NetworkSettings::Apply(NetworkSettings::Defaults());
}

NetworkSettings CloudServer::Settings() const {
    NetworkSettings settings = NetworkSettings::Defaults();
    settings.caFile = cloud->CaPath().string();
    settings.connectTo = {cloud->ConnectTo()};
    settings.connectTimeout = 5;
    settings.stallTimeout = 10;
    return settings;
}

std::vector<nlohmann::json> CloudServer::Requests() const {
    std::vector<nlohmann::json> requests;
    std::ifstream in(cloud->StateDir() / "requests.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_discarded()) requests.push_back(std::move(entry));
    }
    return requests;
}

std::unique_ptr<CloudServer> CloudTest::server;

void CloudTest::SetUpTestSuite() {
    if (!server) server = std::make_unique<CloudServer>();
}

void CloudTest::TearDownTestSuite() { server.reset(); }

void CloudTest::SetUp() {
    Engine::Log::SetEchoToStandardError(false);
    log = std::make_unique<Engine::LogCapture>();
    ResetProcessState();
    NetworkSettings::Apply(server->Settings());
    requestsBefore = server->RequestCount();
}

void CloudTest::TearDown() {
    // Nothing may be left waiting: every exchange of a test ends within the test.
    EXPECT_TRUE(Pump([] { return Network::Invoker::PendingCount() == 0; }, std::chrono::seconds(20)))
        << "exchanges still pending after the test";
    log.reset();
    Engine::Log::SetEchoToStandardError(true);
}

AccessInfo CloudTest::DemoAccess() const {
    AccessInfo access;
    access.APIKey = DemoApiKey;
    access.APISecret = DemoApiSecret;
    return access;
}

std::vector<nlohmann::json> CloudTest::NewRequests() const {
    // The server appends its log line after answering; give it a moment to land.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto all = server->Requests();
    if (all.size() <= requestsBefore) return {};
    return std::vector<nlohmann::json>(all.begin() + static_cast<std::ptrdiff_t>(requestsBefore), all.end());
}

}  // namespace Tessel::Vela::Service::Testing
