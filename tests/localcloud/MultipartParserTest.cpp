// Reading multipart/form-data bodies: parts in order with their names, file names, types and exact
// bytes, and the malformed bodies that are refused as a whole.
#include "net/MultipartParser.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::LocalCloud {
namespace {

TEST(MultipartParserTest, BoundaryComesFromTheContentType) {
    struct Case {
        const char* ContentType;
        std::optional<std::string> Boundary;
    };
    const Case cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"Multipart/Form-Data;charset=utf-8; BOUNDARY=\"a b;c\"", "a b;c"},
        {"multipart/form-data", std::nullopt},
        {"multipart/mixed; boundary=abc", std::nullopt},
        {"multipart/form-data; boundary=\"unterminated", std::nullopt},
        {"multipart/form-data; boundary=", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MultipartParser::BoundaryOf(c.ContentType), c.Boundary) << c.ContentType;
}

TEST(MultipartParserTest, PartsKeepTheirOrderNamesAndExactBytes) {
    const std::string binary("\r\n--b\0x\r\n", 9);  // looks like a delimiter but is not one
    const std::string body =
        "preamble\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"meta\"\r\n\r\n"
        "{\"a\":1}\r\n--XyZ\r\n"
        "content-disposition: form-data; name=\"image\"; filename=\"f.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\n" +
        binary +
        "\r\n--XyZ\r\n"
        "Content-Disposition: form-data; name=\"empty\"\r\n\r\n"
        "\r\n--XyZ--\r\nepilogue";
    auto parts = MultipartParser::Parse(body, "XyZ");
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 3u);
    EXPECT_EQ((*parts)[0].Name, "meta");
    EXPECT_EQ((*parts)[0].Content, "{\"a\":1}");
    EXPECT_FALSE((*parts)[0].IsFile());
    EXPECT_EQ((*parts)[1].Name, "image");
    EXPECT_EQ((*parts)[1].FileName, "f.jpg");
    EXPECT_EQ((*parts)[1].ContentType, "image/jpeg");
    EXPECT_EQ((*parts)[1].Content, binary);
    EXPECT_EQ((*parts)[2].Name, "empty");
    EXPECT_EQ((*parts)[2].Content, "");
}

TEST(MultipartParserTest, MalformedBodiesAreRefused) {
    const char* disposition = "Content-Disposition: form-data; name=\"a\"\r\n\r\n";
    const std::string cases[] = {
        "",
        "no delimiter at all",
        std::string("--B\r\n") + disposition + "value",                 // no closing delimiter
        std::string("--B\r\n") + disposition + "value\r\n--B",          // neither next part nor end
        "--B\r\nContent-Disposition: form-data\r\n\r\nvalue\r\n--B--",  // part without a name
        "--B\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nv\r\n--B--",
        "--B\r\nBroken header\r\n\r\nv\r\n--B--",
        "x--B\r\n" + std::string(disposition) + "v\r\n--B--",  // delimiter not at a line start
    };
    for (const std::string& body : cases) EXPECT_FALSE(MultipartParser::Parse(body, "B")) << body;
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud
