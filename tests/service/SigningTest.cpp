// Request signature, time stamp and query string of signed cloud-service requests.
#include "base/UrlText.h"
#include "service/Network/CloudServiceRequest.h"
#include "service/Network/CloudServiceRequestHelper.h"
#include "base/RequestSignature.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

namespace Tessel::Vela::Service::Network {
namespace {

using Helper = CloudServiceRequestHelper;

// Splits "a=1&b=2" into its key=value pairs, in order.
std::vector<std::pair<std::string, std::string>> SplitQuery(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing '&' still gives its last, empty entry: for "a=1&"
    // start becomes 4, the size of the text, and one more pass adds a pair of two empty strings.
    // An extra separator therefore shows up in the pair counts the tests check.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string entry = query.substr(start, end - start);
        const auto equals = entry.find('=');
        // Only the first '=' divides an entry, so a value may hold more of them. Without one,
        // substr(0, npos) takes the whole entry as the key.
        pairs.emplace_back(entry.substr(0, equals), equals == std::string::npos ? "" : entry.substr(equals + 1));
        start = end + 1;
    }
    return pairs;
}

TEST(SigningTest, SignatureConcatenatesSortedKeysAndValuesThenSecret) {
    StringTable table{{"appId", "a"}, {"apiKey", "k"}, {"timestamp", "t"}};
    EXPECT_EQ(Helper::GenerateSignature(table, "s"), Tessel::Vela::Sha256Hex("apiKeykappIdatimestampts"));
}

TEST(SigningTest, SignatureOrderDoesNotDependOnInsertionOrder) {
    StringTable sizeFirst{{"pageSize", "10"}, {"pageNum", "2"}};
    StringTable numFirst{{"pageNum", "2"}, {"pageSize", "10"}};
    EXPECT_EQ(Helper::GenerateSignature(sizeFirst, "x"), Helper::GenerateSignature(numFirst, "x"));
    EXPECT_EQ(Helper::GenerateSignature(sizeFirst, "x"), Tessel::Vela::Sha256Hex("pageNum2pageSize10x"));
}

TEST(SigningTest, SignatureUsesUtf8BytesWithoutEncoding) {
    StringTable table{{"name", "大厅 a&b"}};
    EXPECT_EQ(Helper::GenerateSignature(table, "秘"), Tessel::Vela::Sha256Hex("name大厅 a&b秘"));
}

TEST(SigningTest, SignatureIsLowercaseHex) {
    const std::string signature = Helper::GenerateSignature(StringTable{{"a", "b"}}, "c");
    EXPECT_TRUE(std::regex_match(signature, std::regex("[0-9a-f]{64}"))) << signature;
}

TEST(SigningTest, TimestampIsCurrentUtcMilliseconds) {
    // The clock is read on both sides of the call, so the check holds however slowly the test
    // runs.
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string text = Helper::GetTimestamp();
    const auto after =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Thirteen digits without a leading zero is what milliseconds since 1970 give from 2001 to
    // 2286. The assertion ends the test before stoll could meet text that is no number.
    ASSERT_TRUE(std::regex_match(text, std::regex("[1-9][0-9]{12}"))) << text;
    const long long value = std::stoll(text);
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
}

TEST(SigningTest, QueryOfNullTableHoldsTimestampAndSignatureOnly) {
    CloudServiceRequest request;
    const std::string query = request.GenerateUrlParams("secret", nullptr);
    const auto pairs = SplitQuery(query);
    ASSERT_EQ(pairs.size(), 2u) << query;
    EXPECT_EQ(pairs[0].first, "timestamp");
    EXPECT_TRUE(std::regex_match(pairs[0].second, std::regex("[0-9]{13}")));
    EXPECT_EQ(pairs[1].first, "signature");
    EXPECT_EQ(pairs[1].second, Tessel::Vela::Sha256Hex("timestamp" + pairs[0].second + "secret"));
}

TEST(SigningTest, QueryKeepsInsertionOrderAndSignsSorted) {
    CloudServiceRequest request;
    StringTable table{{"apiKey", "k"}, {"appId", "a"}, {"pageSize", "10"}, {"pageNum", "2"}};
    const auto pairs = SplitQuery(request.GenerateUrlParams("s", &table));
    ASSERT_EQ(pairs.size(), 6u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : pairs) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"apiKey", "appId", "pageSize", "pageNum", "timestamp", "signature"}));
    const std::string timestamp = pairs[4].second;
    EXPECT_EQ(pairs[5].second, Tessel::Vela::Sha256Hex("apiKeykappIdapageNum2pageSize10timestamp" + timestamp + "s"));
    // The caller's table keeps the two added entries.
    ASSERT_TRUE(table.Contains("timestamp"));
    EXPECT_EQ(*table.Find("timestamp"), timestamp);
    EXPECT_EQ(*table.Find("signature"), pairs[5].second);
}

TEST(SigningTest, QueryValuesAreEncodedButSignedRaw) {
    CloudServiceRequest request;
    const std::string raw = "{\"name\":\"a b&c=d\"}";
    StringTable table{{"searchParam", raw}};
    const auto pairs = SplitQuery(request.GenerateUrlParams("s", &table));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].second, "%7B%22name%22%3A%22a%20b%26c%3Dd%22%7D");
    EXPECT_EQ(Engine::PercentDecode(pairs[0].second), raw);
    EXPECT_EQ(pairs[2].second, Tessel::Vela::Sha256Hex("searchParam" + raw + "timestamp" + pairs[1].second + "s"));
}

TEST(SigningTest, ReusedTableIsNotSignedOverItsOldSignature) {
    CloudServiceRequest request;
    StringTable table{{"apiKey", "k"}};
    request.GenerateUrlParams("s", &table);
    const auto pairs = SplitQuery(request.GenerateUrlParams("s", &table));
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].second, Tessel::Vela::Sha256Hex("apiKeyktimestamp" + pairs[1].second + "s"));
}

}  // namespace
}  // namespace Tessel::Vela::Service::Network
