#include "CloudTestSupport.h"

#include <openssl/evp.h>

#include <algorithm>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace Tessel::Vela::LocalCloud::Testing {

namespace {

// Write callback for curl that appends to the string behind target. It must return the full byte
// count, as curl takes a different number as a failed write and aborts the transfer.
size_t Collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

std::string Escape(CURL* curl, const std::string& text) {
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

}  // namespace

std::filesystem::path SampleWorldFolder() { return std::filesystem::path(VELA_SOURCE_DIR) / "data" / "world"; }

HttpsClient::HttpsClient(int port, std::filesystem::path caFile)
    : handle(curl_easy_init()), port(port), caFile(std::move(caFile)) {
    // The empty host and port before the address match any URL, so connections go to the local
    // port while the certificate check and the Host header still use the name in the URL.
    connectTo = curl_slist_append(nullptr, ("::127.0.0.1:" + std::to_string(port)).c_str());
}

HttpsClient::~HttpsClient() {
    curl_slist_free_all(connectTo);
    curl_easy_cleanup(handle);
}

CURL* HttpsClient::Prepare(const std::string& method, const std::string& url) {
    // Reset drops the options of the previous request but keeps open connections for reuse, so
    // each setting has to be made again here.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
    curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.empty() ? nullptr : caFile.c_str());
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, httpVersion);
    // POST needs no verb here, because attaching a body or form makes curl send one. Other methods
    // replace just the verb, so a PUT can still carry a multipart form.
    if (method != "GET" && method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    return handle;
}

// A failed transfer does not throw: Code and Error describe it, Body keeps what arrived, and
// Status stays 0 when no response came.
HttpResult HttpsClient::Perform(CURL* curl) {
    HttpResult result;
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.Body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    result.Code = curl_easy_perform(curl);
    result.Error = error;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.Status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &result.HttpVersion);
    // The handle outlives this stack buffer, so the pointer to it must be cleared before
    // returning.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    return result;
}

HttpResult HttpsClient::Get(const std::string& url, const Entries& headers) {
    CURL* curl = Prepare("GET", url);
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) list = curl_slist_append(list, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    auto result = Perform(curl);
    // The handle still points at the list, so it is detached before the list is freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return result;
}

HttpResult HttpsClient::Delete(const std::string& url) { return Perform(Prepare("DELETE", url)); }

HttpResult HttpsClient::PostUrlEncoded(const std::string& url, const std::string& body) {
    CURL* curl = Prepare("POST", url);
    // The size goes first because COPYPOSTFIELDS copies that many bytes; without it, curl would
    // stop at the first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    return Perform(curl);
}

HttpResult HttpsClient::PostJson(const std::string& url, const std::string& body) {
    CURL* curl = Prepare("POST", url);
    curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    auto result = Perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return result;
}

HttpResult HttpsClient::Send(const std::string& method, const std::string& url, const std::string& jsonBody,
                             const Entries& headers) {
    CURL* curl = Prepare(method, url);
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers) list = curl_slist_append(list, (name + ": " + value).c_str());
    if (!jsonBody.empty()) {
        list = curl_slist_append(list, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(jsonBody.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, jsonBody.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    auto result = Perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return result;
}

HttpResult HttpsClient::SendMultipart(const std::string& method, const std::string& url,
                                      const std::vector<Part>& parts) {
    CURL* curl = Prepare(method, url);
    curl_mime* mime = curl_mime_init(curl);
    for (const auto& part : parts) {
        curl_mimepart* field = curl_mime_addpart(mime);
        curl_mime_name(field, part.Name.c_str());
        curl_mime_data(field, part.Content.data(), part.Content.size());
        if (part.IsFile) {
            curl_mime_filename(field, (part.Name + ".dat").c_str());
            curl_mime_type(field, "application/octet-stream");
        } else {
            curl_mime_type(field, "text/plain; charset=\"utf-8\"");
        }
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    auto result = Perform(curl);
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
    curl_mime_free(mime);
    return result;
}

std::string Sha256(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string NowText() {
    using namespace std::chrono;
    return std::to_string(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Hashes the pairs in key order, followed by the secret, and returns them in their given order
// with the additions at the end. With b=2, a=1, timestamp 5 and secret s, the hashed text is
// a1b2timestamp5s. A timestamp already in entries wins over the argument. Keys should be distinct,
// as std::sort gives equal keys no fixed order.
Entries Sign(Entries entries, const std::string& secret, const std::string& timestamp) {
    bool hasTimestamp = false;
    for (const auto& entry : entries) hasTimestamp = hasTimestamp || entry.first == "timestamp";
    if (!hasTimestamp) entries.emplace_back("timestamp", timestamp);
    auto sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (const auto& [key, value] : sorted) text += key + value;
    entries.emplace_back("signature", Sha256(text + secret));
    return entries;
}

// Keeps the order of the pairs and adds no question mark: (a b, 1&2) and (c, 3) give
// a%20b=1%262&c=3.
std::string Query(const Entries& entries) {
    CURL* curl = curl_easy_init();
    std::string query;
    for (const auto& [key, value] : entries) {
        if (!query.empty()) query += '&';
        query += Escape(curl, key) + "=" + Escape(curl, value);
    }
    curl_easy_cleanup(curl);
    return query;
}

WorldCopy::WorldCopy() {
    std::filesystem::copy(SampleWorldFolder(), folder.path(), std::filesystem::copy_options::recursive);
}

Json WorldCopy::Read(const std::string& file) const {
    std::ifstream in(folder / file);
    return Json::parse(in);
}

void WorldCopy::Write(const std::string& file, const Json& json) const {
    std::ofstream out(folder / file, std::ios::trunc);
    out << json.dump(2);
}

void InProcessCloud::StartServer(ServerOptions options) {
    client.reset();
    server.reset();
    if (options.WorldFolder.empty()) options.WorldFolder = SampleWorldFolder();
    if (options.StateDir.empty()) options.StateDir = state.path();
    server = std::make_unique<LocalCloudServer>(options);
    server->Start();
    client = std::make_unique<HttpsClient>(server->Port(), server->CaFile());
}

HttpResult InProcessCloud::AdminCall(const std::string& method, const std::string& path, const std::string& jsonBody) {
    return client->Send(method, "https://admin.vela.example" + path, jsonBody,
                        {{"Authorization", "Bearer " + server->AdminToken()}});
}

void InProcessCloud::TearDown() {
    // The client's connections close first, so the server's workers are free to stop at once.
    client.reset();
    server.reset();
}

}  // namespace Tessel::Vela::LocalCloud::Testing
