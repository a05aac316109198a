// Reading HTTP/1.1 request heads and chunked bodies: what is taken, and the inputs on which two
// readers could disagree about where a request ends, which are refused.
#include "net/Http1Parser.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::LocalCloud {
namespace {

// The stray line end before the request line is skipped, spaces and tabs around a value are
// trimmed, and repeated field names are kept apart with their own spelling.
TEST(Http1ParserTest, AWholeHeadIsReadWithItsFieldsInOrder) {
    const std::string bytes =
        "\r\nPOST /a?b=c HTTP/1.1\r\nHost: x.example\r\nX-Two:  spaced value \t\r\nhost: again\r\n\r\nBODY";
    RequestHead head;
    size_t consumed = 0;
    ASSERT_EQ(Http1Parser::ParseHead(bytes, head, consumed), ParseStatus::Complete);
    // The consumed count runs through the blank line that ends the head, so the body bytes are
    // left for the caller.
    EXPECT_EQ(bytes.substr(consumed), "BODY");
    EXPECT_EQ(head.Method, "POST");
    EXPECT_EQ(head.Target, "/a?b=c");
    EXPECT_EQ(head.Version, "HTTP/1.1");
    const NameValueList expected = {{"Host", "x.example"}, {"X-Two", "spaced value"}, {"host", "again"}};
    EXPECT_EQ(head.Headers, expected);
    // Any prefix of the head is incomplete, never bad.
    for (size_t length = 0; length < consumed; ++length)
        EXPECT_EQ(Http1Parser::ParseHead(bytes.substr(0, length), head, consumed), ParseStatus::Incomplete) << length;
}

// Oversized input is refused both as an unfinished line and as a complete head. In the first case,
// an answer of Incomplete would have a caller wait for more bytes without end.
TEST(Http1ParserTest, MalformedOrOversizedHeadsAreRefused) {
    struct Case {
        std::string Bytes;
        ParseStatus Status;
    };
    const Case cases[] = {
        {"GET /\r\n\r\n", ParseStatus::Bad},              // no version
        {"GET / HTTP/2.0\r\n\r\n", ParseStatus::Bad},     // not HTTP/1.x
        {"G(T / HTTP/1.1\r\n\r\n", ParseStatus::Bad},     // method is not a token
        {"GET /a b HTTP/1.1\r\n\r\n", ParseStatus::Bad},  // space in the target
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", ParseStatus::Bad},
        {"GET / HTTP/1.1\r\nA: 1\r\n folded\r\n\r\n", ParseStatus::Bad},  // obsolete line folding
        {"GET / HTTP/1.1\r\nBad Name: 1\r\n\r\n", ParseStatus::Bad},
        {"GET / HTTP/1.1\r\nA: x\x01y\r\n\r\n", ParseStatus::Bad},       // control character
        {"GET /" + std::string(70 * 1024, 'a'), ParseStatus::TooLarge},  // no line end in sight
        {"GET / HTTP/1.1\r\nA: " + std::string(70 * 1024, 'a') + "\r\n\r\n", ParseStatus::TooLarge},
    };
    for (const Case& c : cases) {
        RequestHead head;
        size_t consumed = 0;
        EXPECT_EQ(Http1Parser::ParseHead(c.Bytes, head, consumed), c.Status) << c.Bytes.substr(0, 60);
    }
}

// Repeated lengths pass when they agree, as 12 and 12 do, and are refused when they differ. The
// value must be plain digits, which rules out +12 and 1 2, and the run of nines is refused because
// it is above the 64-bit maximum of about 1.8e19. A length together with chunked coding is refused
// too.
TEST(Http1ParserTest, BodyFramingRefusesAmbiguousLengths) {
    using Kind = BodyFraming::Kind;
    struct Case {
        NameValueList Headers;
        Kind Type;
        // Stays 0 for every kind but Length.
        size_t Length;
    };
    const Case cases[] = {
        {{}, Kind::None, 0},
        {{{"Content-Length", "12"}}, Kind::Length, 12},
        {{{"content-length", "12"}, {"Content-Length", "12"}}, Kind::Length, 12},
        {{{"Transfer-Encoding", "Chunked"}}, Kind::Chunked, 0},
        {{{"Content-Length", "12"}, {"Content-Length", "13"}}, Kind::Bad, 0},
        {{{"Content-Length", "+12"}}, Kind::Bad, 0},
        {{{"Content-Length", "1 2"}}, Kind::Bad, 0},
        {{{"Content-Length", "99999999999999999999"}}, Kind::Bad, 0},
        {{{"Content-Length", "5"}, {"Transfer-Encoding", "chunked"}}, Kind::Bad, 0},
        {{{"Transfer-Encoding", "gzip, chunked"}}, Kind::Bad, 0},
        {{{"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}, Kind::Bad, 0},
    };
    for (const Case& c : cases) {
        RequestHead head;
        // The framing comes from the fields alone here; method and version stay at their defaults.
        head.Headers = c.Headers;
        BodyFraming framing = Http1Parser::FramingOf(head);
        EXPECT_EQ(framing.Type, c.Type) << c.Headers.front().second;
        EXPECT_EQ(framing.Length, c.Length);
    }
}

// In the first case, size 5 gives hello, size 1 gives the exclamation mark with its extension
// ignored, and size 0 with a blank line ends the body, leaving the four bytes of NEXT. Sizes are
// hexadecimal, so A is 10 bytes. Without the last blank line the body is still incomplete.
TEST(Http1ParserTest, ChunkedBodiesDecodeWithExtensionsAndTrailers) {
    struct Case {
        std::string Bytes;
        ParseStatus Status;
        std::string Body;
        size_t Rest;  // bytes after the coded body
    };
    const Case cases[] = {
        {"5\r\nhello\r\n1;ext=1\r\n!\r\n0\r\n\r\nNEXT", ParseStatus::Complete, "hello!", 4},
        {"A\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", ParseStatus::Complete, "0123456789", 0},
        {"5\r\nhel", ParseStatus::Incomplete, "", 0},
        {"5\r\nhello\r\n0\r\n", ParseStatus::Incomplete, "", 0},
        {"5\r\nhelloXX0\r\n\r\n", ParseStatus::Bad, "", 0},  // data longer than its size
        {"z\r\n", ParseStatus::Bad, "", 0},
        {"\r\n", ParseStatus::Bad, "", 0},
        {"40\r\n" + std::string(64, 'a') + "\r\n0\r\n\r\n", ParseStatus::TooLarge, "", 0},
        {"fffffffffffffff\r\n", ParseStatus::TooLarge, "", 0},
    };
    for (const Case& c : cases) {
        std::string body;
        size_t consumed = 0;
        // The limit is 32 decoded bytes. Size 40 is hexadecimal for 64 and exceeds it, and the run
        // of f digits is refused on its size line, before any data arrives.
        ASSERT_EQ(Http1Parser::DecodeChunked(c.Bytes, 32, body, consumed), c.Status) << c.Bytes.substr(0, 40);
        if (c.Status != ParseStatus::Complete) continue;
        EXPECT_EQ(body, c.Body);
        EXPECT_EQ(c.Bytes.size() - consumed, c.Rest);
    }
}

// HTTP/1.1 keeps the connection unless told to close it, and HTTP/1.0 closes it unless told to
// keep it. Tokens are matched without regard to case, and close wins when both are listed.
TEST(Http1ParserTest, KeepAliveFollowsTheVersionAndTheConnectionField) {
    struct Case {
        const char* Version;
        const char* Connection;
        bool KeepsAlive;
    };
    const Case cases[] = {{"HTTP/1.1", nullptr, true},
                          {"HTTP/1.1", "close", false},
                          {"HTTP/1.1", "Keep-Alive, Close", false},
                          {"HTTP/1.0", nullptr, false},
                          {"HTTP/1.0", "keep-alive", true}};
    for (const Case& c : cases) {
        RequestHead head;
        head.Version = c.Version;
        // A null Connection leaves the field out of the head, which tests the default of the
        // version.
        if (c.Connection != nullptr) head.Headers = {{"Connection", c.Connection}};
        EXPECT_EQ(Http1Parser::KeepsAlive(head), c.KeepsAlive)
            << c.Version << " " << (c.Connection ? c.Connection : "");
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud
