// Helpers of the vela-localcloud tests: an HTTPS client (libcurl, CA verified, every host sent to
// the local port with CONNECT_TO), a request signer written independently of the server's, a
// scratch copy of the sample world that a test may edit, and an in-process server fixture.
#pragma once

#include "net/LocalCloudServer.h"
#include "support/TemporaryFolder.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tessel::Vela::LocalCloud::Testing {

using Json = nlohmann::ordered_json;
using Entries = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* LobbyApp = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
inline constexpr const char* LegacyApp = "c41e9b03-7d2a-4e58-a9f6-0b3c5d7e9f14";
inline constexpr const char* CampusBlocksApp = "b7d40c2e-5a61-4f83-9e12-6c0a8d3f4b21";
inline constexpr const char* DemoApiKey = "demo-key-7f3a9c0e";
inline constexpr const char* DemoSecret = "demo-secret-2b8e41d6a0f3";
inline constexpr const char* DemoToken = "demo-token-5c1f0e97a2d4";
inline constexpr const char* DemoPassword = "vela-demo";

struct Part {
    std::string Name;
    std::string Content;
    bool IsFile = false;
};

struct HttpResult {
    long Status = 0;
    std::string Body;
    CURLcode Code = CURLE_OK;
    std::string Error;
    long HttpVersion = 0;  // CURL_HTTP_VERSION_2_0, CURL_HTTP_VERSION_1_1, ... of the answer
    Json JsonBody() const { return Json::parse(Body); }
};

class HttpsClient {
public:
    HttpsClient(int port, std::filesystem::path caFile);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    HttpResult Get(const std::string& url, const Entries& headers = {});
    HttpResult Delete(const std::string& url);
    HttpResult PostUrlEncoded(const std::string& url, const std::string& body);
    HttpResult PostJson(const std::string& url, const std::string& body);
    HttpResult SendMultipart(const std::string& method, const std::string& url, const std::vector<Part>& parts);
    // Any method with a JSON body (none when empty) and extra header fields.
    HttpResult Send(const std::string& method, const std::string& url, const std::string& jsonBody,
                    const Entries& headers);

    // Verification of the peer can be switched to another CA file (or none) for the TLS tests.
    void SetCaFile(std::filesystem::path file) { caFile = std::move(file); }
    // The protocol asked for (CURLOPT_HTTP_VERSION); curl's default offers HTTP/2 and HTTP/1.1.
    void SetHttpVersion(long version) { httpVersion = version; }

private:
    HttpResult Perform(CURL* handle);
    CURL* Prepare(const std::string& method, const std::string& url);

    CURL* handle;
    int port;
    std::filesystem::path caFile;
    curl_slist* connectTo = nullptr;
    long httpVersion = CURL_HTTP_VERSION_2TLS;
};

// Lower-case hexadecimal SHA-256.
std::string Sha256(const std::string& text);
// Current UTC milliseconds as decimal text.
std::string NowText();
// Signs `entries`: appends "timestamp" (unless present) and "signature" the way the client does.
Entries Sign(Entries entries, const std::string& secret = DemoSecret, const std::string& timestamp = NowText());
// Joins entries as a query string, percent-encoding each key and value.
std::string Query(const Entries& entries);

// A copy of the sample world in a temporary folder, removed on destruction.
class WorldCopy {
public:
    WorldCopy();
    const std::filesystem::path& Folder() const { return folder.path(); }
    Json Read(const std::string& file) const;
    void Write(const std::string& file, const Json& json) const;

private:
    Tessel::Testing::TemporaryFolder folder{"vela-localcloud-world-"};
};

// A server in this process on the sample world (or `options`), with a client for it.
class InProcessCloud : public ::testing::Test {
protected:
    void SetUp() override { StartServer(ServerOptions{}); }
    void TearDown() override;
    // Replaces the running server; an empty WorldFolder means the sample world.
    void StartServer(ServerOptions options);

    // Calls the admin interface on its host with the server's token.
    HttpResult AdminCall(const std::string& method, const std::string& path, const std::string& jsonBody = {});
    static std::string LobbyHost() { return "https://clsv3-api.vela.example"; }
    static std::string BlocksHost() { return "https://armapv3-api.vela.example"; }

    Tessel::Testing::TemporaryFolder state{"vela-localcloud-state-"};
    std::unique_ptr<LocalCloudServer> server;
    std::unique_ptr<HttpsClient> client;
};

std::filesystem::path SampleWorldFolder();

}  // namespace Tessel::Vela::LocalCloud::Testing
