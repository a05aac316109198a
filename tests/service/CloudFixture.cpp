#include "service/CloudFixture.h"

namespace Tessel::Vela::Service::Testing {

CloudServer::CloudServer(std::vector<std::string> extraArguments) {
    Vela::Testing::LocalCloudProcess::Options options;
    options.ExtraArguments = std::move(extraArguments);
    cloud = std::make_unique<Vela::Testing::LocalCloudProcess>(options);
    Settings().ConfigureHttpClient();
}

// The process stops first; the client then returns to the default settings, so that later requests
// are not directed to a server that is gone.
CloudServer::~CloudServer() {
    cloud.reset();
    NetworkSettings::Defaults().ConfigureHttpClient();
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
        // Parsing without exceptions lets a line that is only partly written be skipped instead of
        // ending the test.
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_discarded()) requests.push_back(std::move(entry));
    }
    return requests;
}

void CloudServer::SetFaults(const nlohmann::json& rules) {
    // The admin interface lives on its own host and asks for the token the server wrote.
    auto answer = cloud->SetFaults(rules.dump());
    ASSERT_EQ(answer.Status, 200) << "admin interface: " << answer.Body;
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
    server->Settings().ConfigureHttpClient();
    // Taken last in the setup, as the baseline for NewRequests.
    requestsBefore = server->RequestCount();
}

void CloudTest::TearDown() {
    // Nothing may be left waiting: every exchange of a test ends within the test.
    EXPECT_TRUE(Pump([] { return Network::Invoker::PendingCount() == 0; }, std::chrono::seconds(20)))
        << "exchanges still pending after the test";
    if (faultsSet) server->ClearFaults();
    log.reset();
    Engine::Log::SetEchoToStandardError(true);
}

std::vector<nlohmann::json> CloudTest::NewRequests(const std::string& prefix) const {
    auto all = NewRequests();
    std::erase_if(
        all, [&](const nlohmann::json& entry) { return entry.value("path", std::string()).rfind(prefix, 0) != 0; });
    return all;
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
    // With a baseline of 5 and 7 entries, the last 2 are returned; without this check a shorter
    // log would give an invalid range.
    if (all.size() <= requestsBefore) return {};
    return std::vector<nlohmann::json>(all.begin() + static_cast<std::ptrdiff_t>(requestsBefore), all.end());
}

}  // namespace Tessel::Vela::Service::Testing
