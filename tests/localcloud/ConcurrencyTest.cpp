#include "CloudTestSupport.h"

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

class ConcurrencyTest : public InProcessCloud {};

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Many requests at once, each on its own connection, as one client's multi handle makes them.
TEST_F(ConcurrencyTest, HundredsOfSimultaneousConnectionsAreAllAnswered) {
    constexpr int requests = 400;
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 0L);
    curl_slist* connectTo = curl_slist_append(nullptr, ("::127.0.0.1:" + std::to_string(server->Port())).c_str());
    std::vector<CURL*> handles;
    std::vector<std::string> urls;
    for (int i = 0; i < requests; ++i) {
        // Alternate a signed API request and an unsigned one so that both paths run concurrently.
        if (i % 2 == 0) {
            Entries entries = {{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"pageNum", "1"}, {"pageSize", "5"}};
            urls.push_back(LobbyHost() + "/cls/arannotations?" + Query(Sign(entries)));
        } else {
            urls.push_back(std::string("https://devcenter.vela.example/cloud/vela-blocks/groups?token=") + DemoToken);
        }
    }
    for (int i = 0; i < requests; ++i) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, urls[static_cast<size_t>(i)].c_str());
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
        curl_easy_setopt(handle, CURLOPT_CAINFO, server->CaFile().c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_multi_add_handle(multi, handle);
        handles.push_back(handle);
    }
    int running = 0;
    do {
        curl_multi_perform(multi, &running);
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    } while (running > 0);
    int answered = 0;
    CURLMsg* message = nullptr;
    int left = 0;
    while ((message = curl_multi_info_read(multi, &left)) != nullptr) {
        if (message->msg != CURLMSG_DONE) continue;
        long status = 0;
        curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
        EXPECT_EQ(message->data.result, CURLE_OK) << curl_easy_strerror(message->data.result);
        if (message->data.result == CURLE_OK && status == 200) ++answered;
    }
    for (CURL* handle : handles) {
        curl_multi_remove_handle(multi, handle);
        curl_easy_cleanup(handle);
    }
    curl_multi_cleanup(multi);
    curl_slist_free_all(connectTo);
    EXPECT_EQ(answered, requests);
    EXPECT_EQ(AdminCall("GET", "/__admin/requests").JsonBody()["requests"].size(), static_cast<size_t>(requests));
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
