// The multipart form of signed POST and PUT requests, and its encoding.
#include "base/MultipartForm.h"
#include "base/RequestSignature.h"
#include "service/Network/CloudServiceRequest.h"
#include "service/Network/CloudServiceRequestHelper.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Service::Network {
namespace {

// Encodes forms and takes the bytes apart again with DecodeBody, which cuts the body at the
// boundary into DecodedPart records. The signed-form tests let
// CloudServiceRequest::GenerateWebForm fill the form, then recompute the signature from the
// decoded timestamp and the known secret. The others work on single pieces: how file bytes decide
// a part's name and type, how the boundary gives way to content that contains it, and how
// parameter names are escaped.
struct DecodedPart {
    std::string disposition;
    std::string contentType;
    std::string content;
};

// A small independent reader of the encoded body, so the test does not trust the encoder.
std::vector<DecodedPart> DecodeBody(const std::string& body, const std::string& boundary) {
    std::vector<DecodedPart> parts;
    const std::string delimiter = "--" + boundary;
    // The first delimiter has no line break before it and must open the body; the later ones are
    // searched for together with their line break.
    std::size_t position = body.find(delimiter);
    EXPECT_EQ(position, 0u);
    for (;;) {
        position += delimiter.size();
        // Two dashes straight after a delimiter mark the closing one, which ends the loop.
        if (body.compare(position, 2, "--") == 0) break;
        EXPECT_EQ(body.compare(position, 2, "\r\n"), 0);
        position += 2;
        const auto headersEnd = body.find("\r\n\r\n", position);
        const std::string headers = body.substr(position, headersEnd - position);
        // The line break before a delimiter belongs to the delimiter, not to the content. For an
        // empty part it follows the blank line directly, so next equals headersEnd + 4 and the
        // content length comes out as 0.
        const auto next = body.find("\r\n" + delimiter, headersEnd + 4);
        DecodedPart part;
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        const auto typeAt = headers.find("\r\nContent-Type: ");
        part.disposition = headers.substr(0, typeAt);
        // 16 is the length of the searched text, its line break included. The reader relies on
        // Content-Type being present and following the disposition.
        part.contentType = headers.substr(typeAt + 16);
        parts.push_back(part);
        // Steps over the line break, so position is again on a delimiter, as the top of the loop
        // expects.
        position = next + 2;
    }
    return parts;
}

TEST(MultipartFormTest, EmptyFormStillSendsThreeParts) {
    CloudServiceRequest request;
    Engine::MultipartForm form = request.GenerateWebForm("secret", nullptr, nullptr);
    const auto parts = DecodeBody(form.Encode(), form.boundary());
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].disposition, "Content-Disposition: form-data; name=\"timestamp\"");
    EXPECT_EQ(parts[0].contentType, "text/plain; charset=\"utf-8\"");
    EXPECT_EQ(parts[1].disposition, "Content-Disposition: form-data; name=\"signature\"");
    EXPECT_EQ(parts[1].content, Tessel::Vela::Sha256Hex("timestamp" + parts[0].content + "secret"));
    EXPECT_EQ(parts[2].disposition, "Content-Disposition: form-data; name=\"---\"; filename=\"---.dat\"");
    EXPECT_EQ(parts[2].contentType, "application/octet-stream");
    EXPECT_EQ(parts[2].content, "");
    EXPECT_EQ(form.ContentType(), "multipart/form-data; boundary=" + form.boundary());
}

TEST(MultipartFormTest, FieldsInOrderThenSignatureThenFilesThenEmptyPart) {
    CloudServiceRequest request;
    StringTable fields{{"apiKey", "k"}, {"appId", "a"}, {"name", "大厅"}};
    BytesTable data{{"tvaFile", "{\"version\":\"0.5\"}"}, {"metaFile", std::string("\0\1\2", 3)}};
    Engine::MultipartForm form = request.GenerateWebForm("s", &fields, &data);
    const auto parts = DecodeBody(form.Encode(), form.boundary());
    ASSERT_EQ(parts.size(), 8u);
    const std::vector<std::string> names = {"apiKey",    "appId",   "name",     "timestamp",
                                            "signature", "tvaFile", "metaFile", "---"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_NE(parts[i].disposition.find("name=\"" + names[i] + "\""), std::string::npos) << parts[i].disposition;
    }
    EXPECT_EQ(parts[2].content, "大厅");
    // Binary parts are not signed.
    EXPECT_EQ(parts[4].content,
              Tessel::Vela::Sha256Hex("apiKeykappIdaname大厅timestamp" + parts[3].content + "s"));
    EXPECT_EQ(parts[6].content, std::string("\0\1\2", 3));
    EXPECT_NE(parts[5].disposition.find("filename=\"tvaFile.dat\""), std::string::npos);
    EXPECT_TRUE(fields.Contains("timestamp"));
}

struct FilePartCase {
    std::string bytes;
    std::string fileName;
    std::string contentType;
};

class FilePartTest : public ::testing::TestWithParam<FilePartCase> {};

const std::string pngSignature = "\x89PNG\r\n\x1a\n";

TEST_P(FilePartTest, PngIsDetectedOnlyByItsSignatureAndLength) {
    std::string fileName, contentType;
    CloudServiceRequest::DescribeFilePart("image", GetParam().bytes, fileName, contentType);
    EXPECT_EQ(fileName, GetParam().fileName);
    EXPECT_EQ(contentType, GetParam().contentType);
}

// The signature is eight bytes and has to be followed by at least one more: signature plus "x" is
// a PNG, the bare signature is not. The third case is long enough but has X as its eighth byte.
INSTANTIATE_TEST_SUITE_P(Cases, FilePartTest,
                         ::testing::Values(FilePartCase{pngSignature + "x", "image.png", "image/png"},
                                           FilePartCase{pngSignature, "image.dat", "application/octet-stream"},
                                           FilePartCase{"\x89PNG\r\n\x1a"
                                                        "Xdata",
                                                        "image.dat", "application/octet-stream"},
                                           FilePartCase{"", "image.dat", "application/octet-stream"}));

TEST(MultipartFormTest, BoundaryNeverOccursInsideAPart) {
    Engine::MultipartForm form;
    form.AddText("a", "x");
    // A copy, because the form's own boundary is expected to change below.
    const std::string first = form.boundary();
    // Puts the current boundary inside the content, where a reader would take it for the end of
    // the part if the form kept using it.
    form.AddFile("f", "before " + first + " after", "f.dat", "application/octet-stream");
    const std::string& body = form.Encode();
    EXPECT_NE(form.boundary(), first);
    const auto parts = DecodeBody(body, form.boundary());
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].content, "before " + first + " after");
}

TEST(MultipartFormTest, QuotesAndLineBreaksInNamesCannotEscapeTheParameter) {
    // A raw quote would close the quoted parameter and a raw line break would start a new header
    // line, so they become %22, %0D and %0A.
    EXPECT_EQ(Engine::MultipartForm::EscapeParameter("a\"b\r\nc"), "a%22b%0D%0Ac");
}

}  // namespace
}  // namespace Tessel::Vela::Service::Network
