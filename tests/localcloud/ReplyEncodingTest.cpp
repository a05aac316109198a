// Reply bodies on the wire: small answers as they are, larger text answers gzip at the fastest level
// when the client takes gzip, and never brotli, whatever the client offers.
#include "CloudTestSupport.h"
#include "net/ReplyEncoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

// Unpacks one complete gzip body in a single call. The output buffer is fixed at 64 KiB, so a
// larger document does not reach Z_STREAM_END and fails the check; raise the size if the test data
// outgrows it.
std::string Gunzip(const std::string& data) {
    z_stream stream{};
    // 15 is the largest window, 32 KiB, and adding 16 makes zlib accept only the gzip wrapper, so
    // a bare deflate or zlib stream fails.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::string out(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    // The end is reported only once the checksum and length in the gzip trailer match, so a
    // truncated body is caught too.
    EXPECT_EQ(result, Z_STREAM_END);
    return out;
}

struct AcceptCase {
    const char* header;
    bool gzip;
};

// The coding name is matched whole and without regard to case: "GZIP" counts, "gzipped" does not.
// A quality of zero refuses gzip however it is spelt, 0 or 0.000, while 0.001 still accepts it.
TEST(ReplyEncodingTest, GzipIsTakenWhenListedWithoutAZeroQuality) {
    for (const AcceptCase& c : {AcceptCase{"", false}, AcceptCase{"identity", false}, AcceptCase{"br", false},
                                AcceptCase{"deflate, gzip, br, zstd", true}, AcceptCase{"GZIP", true},
                                AcceptCase{"br;q=1.0, gzip;q=0.5", true}, AcceptCase{"gzip;q=0", false},
                                AcceptCase{"gzip; q=0.000", false}, AcceptCase{"gzip;q=0.001", true},
                                AcceptCase{"*", true}, AcceptCase{"x-gzip", true}, AcceptCase{"gzipped", false}}) {
        EXPECT_EQ(ReplyEncoding::AcceptsGzip(c.header), c.gzip) << c.header;
    }
}

TEST(ReplyEncodingTest, OnlyLargeTextBodiesAreCompressedAndTheyComeBackWhole) {
    // One byte below the limit. A run of one letter would pack very well, so size alone keeps this
    // body plain.
    const std::string small(ReplyEncoding::MinCompressedBytes - 1, 'a');
    const EncodedBody asIs = ReplyEncoding::Encode("gzip, br", "application/json", small);
    EXPECT_EQ(asIs.ContentEncoding, "");
    EXPECT_EQ(asIs.Bytes, small);

    std::string large;
    // Each entry adds some 30 bytes until the text reaches 8000: repetitive enough to shrink below
    // half, and well within the buffer of Gunzip.
    for (int i = 0; large.size() < 8000; ++i) large += "{\"uuid\":\"block-" + std::to_string(i) + "\",\"name\":\"A\"},";
    // Brotli listed first must not win, and the charset parameter must not hide the JSON type.
    const EncodedBody packed = ReplyEncoding::Encode("br, gzip", "application/json; charset=utf-8", large);
    EXPECT_EQ(packed.ContentEncoding, "gzip");
    EXPECT_LT(packed.Bytes.size(), large.size() / 2);
    EXPECT_EQ(Gunzip(packed.Bytes), large);

    // The body stays the same large text, so the content type decides the first two answers and
    // the offer of br alone the third.
    EXPECT_EQ(ReplyEncoding::Encode("gzip", "image/png", large).ContentEncoding, "");
    EXPECT_EQ(ReplyEncoding::Encode("gzip", "application/octet-stream", large).ContentEncoding, "");
    EXPECT_EQ(ReplyEncoding::Encode("br", "application/json", large).ContentEncoding, "");
}

// The raw exchange: headers and body exactly as they came over the wire (curl decodes nothing).
struct RawReply {
    long Status = 0;
    std::string Headers;
    std::string Body;
    // The values of every field of that (lower-case) name, in order, matched without regard to case.
    std::vector<std::string> Fields(const std::string& name) const {
        std::string lower = Headers;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::vector<std::string> values;
        const std::string key = "\n" + name + ":";
        for (auto at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
            const auto start = Headers.find_first_not_of(' ', at + key.size());
            values.push_back(Headers.substr(start, Headers.find('\r', start) - start));
        }
        return values;
    }
    std::string ContentEncoding() const {
        const auto values = Fields("content-encoding");
        return values.empty() ? "" : values.front();
    }
};

class ReplyEncodingServerTest : public InProcessCloud {
protected:
    RawReply Fetch(const std::string& url, const std::string& postBody = {}, long version = CURL_HTTP_VERSION_2TLS) {
        RawReply reply;
        CURL* curl = curl_easy_init();
        const std::string connectTo = "::127.0.0.1:" + std::to_string(server->Port());
        curl_slist* route = curl_slist_append(nullptr, connectTo.c_str());
        curl_slist* headers = curl_slist_append(nullptr, "Accept-Encoding: deflate, gzip, br, zstd");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECT_TO, route);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_CAINFO, server->CaFile().c_str());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, version);
        if (!postBody.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postBody.c_str());
        auto append = +[](char* data, size_t size, size_t count, void* target) {
            static_cast<std::string*>(target)->append(data, size * count);
            return size * count;
        };
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.Body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.Headers);
        EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.Status);
        curl_slist_free_all(headers);
        curl_slist_free_all(route);
        curl_easy_cleanup(curl);
        return reply;
    }
};

// Every answer names its content type once, over either protocol, beside its encoding.
TEST_F(ReplyEncodingServerTest, EachAnswerNamesItsContentTypeOnceOverEitherProtocol) {
    struct Case {
        std::string Url;
        long Status;
        std::string ContentEncoding;
    };
    const std::vector<Case> cases = {
        {"https://versions.vela.example/public/versions/cls-table", 200, ""},
        {"https://versions.vela.example/public/versions/other-table", 404, ""},
        {"https://download.vela.example/arannotations/d2e40001-6f81-4a93-b5c7-d9e1f3a5b7c9/tva", 200, "gzip"},
    };
    for (const long version : {CURL_HTTP_VERSION_1_1, CURL_HTTP_VERSION_2TLS})
        for (const Case& c : cases) {
            const RawReply reply = Fetch(c.Url, {}, version);
            EXPECT_EQ(reply.Status, c.Status) << c.Url << " " << version;
            EXPECT_EQ(reply.Fields("content-type"), std::vector<std::string>{"application/json"})
                << c.Url << " " << version;
            EXPECT_EQ(reply.ContentEncoding(), c.ContentEncoding) << c.Url << " " << version;
        }
}

TEST_F(ReplyEncodingServerTest, ASmallAnswerComesAsItIsThoughTheClientOffersBrotli) {
    const RawReply reply = Fetch("https://account.vela.example/user/login/mobile", "username=nobody&password=x");
    EXPECT_EQ(reply.Status, 401);
    EXPECT_EQ(reply.ContentEncoding(), "");
    // A missing code reads as 0 and so fails the comparison.
    EXPECT_EQ(Json::parse(reply.Body).value("code", 0), 401);
}

TEST_F(ReplyEncodingServerTest, ALargeDocumentComesGzippedAndWhole) {
    const std::string url = "https://download.vela.example/arannotations/d2e40001-6f81-4a93-b5c7-d9e1f3a5b7c9/tva";
    const RawReply reply = Fetch(url);
    EXPECT_EQ(reply.Status, 200);
    ASSERT_EQ(reply.ContentEncoding(), "gzip");
    const std::string document = Gunzip(reply.Body);
    EXPECT_EQ(document, client->Get(url).Body);  // the decoding client sees the document itself
    EXPECT_GE(document.size(), ReplyEncoding::MinCompressedBytes);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
