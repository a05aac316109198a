// The wire form of the localization exchange: endpoint, signed text fields, form parts and answers.
#include "TrackerFixture.h"

#include "ar/tracker/LocalizationExchange.h"
#include "base/RequestSignature.h"

#include <gtest/gtest.h>

namespace Tessel::AR {
namespace {

using Testing::ReadMultipart;
using Testing::TextParts;

// These tests call the functions of LocalizationExchange directly, with no session and no network.
// On the way out, TextFields turns a request into ordered name and value pairs, and BuildForm
// signs them and adds the image. On the way back, ParseAnswer turns an HTTP status and a body into
// a LocalizationAnswer. SampleFields is the shared starting point for the outgoing half, and exact
// texts are compared because the signature is computed over them.
TEST(TrackerExchange, EndpointNeedsHttpsAndAppendsLocalize) {
    struct Case {
        const char* address;
        const char* endpoint;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://cls.vela.example/v3", "https://cls.vela.example/v3/localize"},
        {"https://cls.vela.example/v3/", "https://cls.vela.example/v3/localize"},
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443/localize"},
        {"http://cls.vela.example/v3", nullptr},
        {"HTTPS-less", nullptr},
        {"https://", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto endpoint = LocalizationExchange::EndpointOf(c.address);
        if (c.endpoint == nullptr) {
            EXPECT_TRUE(endpoint.OnNone());
        } else {
            // ASSERT leaves the test here, so Value() is not asked of an empty optional.
            ASSERT_TRUE(endpoint.OnSome());
            EXPECT_EQ(endpoint.Value(), c.endpoint);
        }
    }
}

// A request with the pose, tracking status and both sensor readings filled in. Tests that need a
// gap clear fields on their own copy.
LocalizationRequestFields SampleFields() {
    LocalizationRequestFields fields;
    fields.apiKey = "key";
    fields.appId = "app";
    // Seventeen significant digits, so a conversion with fewer digits would show in the text.
    fields.frameTimestamp = 100.03333333333333;
    fields.imageWidth = 640;
    fields.imageHeight = 480;
    fields.focalLength = {554.25f, 554.5f};
    fields.principalPoint = {319.5f, 239.5f};
    fields.imageRotation = 90;
    fields.trackingStatus = MotionTrackingStatus::Tracking;
    Pose pose;
    pose.position = {1, 2, 3};
    fields.cameraPose = pose;
    fields.message = R"({"tprofile":"1"})";
    fields.allowNonTfsRemote = true;
    fields.accelerometer = AccelerometerResult{0.1f, -0.98f, 0.05f, 100.02};
    fields.location = LocationResult{31.2304, 121.4737, 10.5, 3, 6, true, true, true};
    // The first two bytes are the JPEG start marker and the rest is filler. That is enough because
    // the image bytes are passed on and hashed without being decoded.
    fields.image = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0xD8, 1, 2, 3});
    return fields;
}

TEST(TrackerExchange, TextFieldsCarryEverythingInWireOrder) {
    const auto text = LocalizationExchange::TextFields(SampleFields(), "1734931200123");
    std::vector<std::string> names;
    for (const auto& [name, value] : text) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"apiKey", "appId", "frameTimestamp", "imageWidth", "imageHeight", "focalLength",
                                        "principalPoint", "imageRotation", "trackingStatus", "cameraPose", "message",
                                        "allowNonTfsRemote", "accelerometer", "location", "imageDigest", "timestamp"}));
    const std::map<std::string, std::string> byName(text.begin(), text.end());
    EXPECT_EQ(byName.at("frameTimestamp"), "100.03333333333333");
    EXPECT_EQ(byName.at("focalLength"), "554.25,554.5");
    EXPECT_EQ(byName.at("principalPoint"), "319.5,239.5");
    EXPECT_EQ(byName.at("trackingStatus"), "Tracking");
    EXPECT_EQ(byName.at("cameraPose"), "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1");
    EXPECT_EQ(byName.at("allowNonTfsRemote"), "true");
    EXPECT_EQ(byName.at("accelerometer"), "0.1,-0.98,0.05,100.02");
    EXPECT_EQ(byName.at("location"), "31.2304,121.4737,10.5,3,6");
    EXPECT_EQ(byName.at("imageDigest"), Tessel::Vela::Sha256Hex(std::string("\xFF\xD8\x01\x02\x03", 5)));
    EXPECT_EQ(byName.at("timestamp"), "1734931200123");
}

TEST(TrackerExchange, OptionalFieldsAreLeftOutWhenTheFrameHasNoSpatialInformationOrReadings) {
    LocalizationRequestFields fields = SampleFields();
    fields.trackingStatus = Tessel::Optional<MotionTrackingStatus>::CreateNone();
    fields.cameraPose = Tessel::Optional<Pose>::CreateNone();
    fields.accelerometer = Tessel::Optional<AccelerometerResult>::CreateNone();
    fields.location = Tessel::Optional<LocationResult>::CreateNone();
    fields.message.clear();
    const auto text = LocalizationExchange::TextFields(fields, "1");
    const std::map<std::string, std::string> byName(text.begin(), text.end());
    // Left out means that the name itself is missing, not that it is sent with an empty value.
    EXPECT_FALSE(byName.contains("trackingStatus"));
    EXPECT_FALSE(byName.contains("cameraPose"));
    EXPECT_FALSE(byName.contains("accelerometer"));
    EXPECT_FALSE(byName.contains("location"));
    EXPECT_EQ(byName.at("message"), "");  // always sent, empty when none is set
}

// Recordings keep 0 for intrinsics the camera did not give: such a member is left out, the other one
// still sent; one known on one axis only is a malformed frame.
struct IntrinsicsCase {
    const char* part;
    glm::vec2 LocalizationRequestFields::*member;
    const char* other;
    const char* otherText;
};

TEST(TrackerExchange, UnknownIntrinsicsAreLeftOutAndOnesKnownOnOneAxisOnlyAreNotSent) {
    const IntrinsicsCase cases[] = {
        {"focalLength", &LocalizationRequestFields::focalLength, "principalPoint", "319.5,239.5"},
        {"principalPoint", &LocalizationRequestFields::principalPoint, "focalLength", "554.25,554.5"},
    };
    for (const IntrinsicsCase& c : cases) {
        LocalizationRequestFields fields = SampleFields();
        fields.*c.member = {0, 0};  // how recordings say "unknown"
        EXPECT_TRUE(LocalizationExchange::FieldsProblem(fields).OnNone()) << c.part;
        const auto text = LocalizationExchange::TextFields(fields, "1");
        const std::map<std::string, std::string> byName(text.begin(), text.end());
        EXPECT_FALSE(byName.contains(c.part)) << c.part;
        EXPECT_EQ(byName.at(c.other), c.otherText) << c.part;

        for (const glm::vec2 half : {glm::vec2(0, 554.5f), glm::vec2(239.5f, 0)}) {
            fields.*c.member = half;
            const auto problem = LocalizationExchange::FieldsProblem(fields);
            ASSERT_TRUE(problem.OnSome()) << c.part;
            EXPECT_NE(problem.Value().find("known on one axis only"), std::string::npos) << problem.Value();
        }
    }
}

TEST(TrackerExchange, FormIsSignedAndEndsWithTheImageAndTheEmptyPart) {
    Engine::MultipartForm form = LocalizationExchange::BuildForm(SampleFields(), "the-secret", "1734931200123");
    const std::string body = form.Encode();
    const auto parts = ReadMultipart(body, form.ContentType());
    ASSERT_GE(parts.size(), 3u);
    EXPECT_EQ(parts[parts.size() - 3].name, "signature");
    EXPECT_EQ(parts[parts.size() - 2].name, "image");
    EXPECT_EQ(parts[parts.size() - 2].fileName, "image.jpg");
    EXPECT_EQ(parts[parts.size() - 2].contentType, "image/jpeg");
    EXPECT_EQ(parts[parts.size() - 2].content, std::string("\xFF\xD8\x01\x02\x03", 5));
    EXPECT_EQ(parts.back().name, "---");
    EXPECT_EQ(parts.back().content, "");

    // The server's check: every text part but the signature, signed with the secret.
    std::vector<std::pair<std::string, std::string>> signedFields;
    std::string signature;
    for (const auto& part : parts) {
        if (!part.fileName.empty()) continue;
        if (part.name == "signature")
            signature = part.content;
        else
            signedFields.emplace_back(part.name, part.content);
    }
    EXPECT_EQ(signature, Tessel::Vela::RequestSignature(signedFields, "the-secret"));
    EXPECT_EQ(body.find("the-secret"), std::string::npos);
}

TEST(TrackerExchange, FoundAnswerGivesBlocksTimingAndExtraInformation) {
    // The body also holds a timestamp and an unknown member, and neither may disturb the parsing.
    const LocalizationAnswer answer = LocalizationExchange::ParseAnswer(
        200, R"({"status":"Found","timestamp":5,"blocks":[{"blockId":"b1","name":"大厅",
               "pose":[1,0,0,0,0,1,0,0,0,0,1,0,0.5,-1.25,4,1]}],"calculationDuration":0.0213,
               "extraInfo":"{\"rotate\":90,\"locTotal\":21.3}","unknownMember":[1,2]})");
    EXPECT_EQ(answer.status, VelaTrackerLocalizationStatus::Found);
    ASSERT_EQ(answer.instances.size(), 1u);
    EXPECT_EQ(answer.instances[0].blockId(), "b1");
    EXPECT_EQ(answer.instances[0].name(), "大厅");
    // Elements 12 to 14 hold the translation. The numbers used are exact as floats, so plain
    // equality is enough.
    EXPECT_EQ(answer.instances[0].pose().data[12], 0.5f);
    EXPECT_EQ(answer.instances[0].pose().data[13], -1.25f);
    // Column 3 of the glm matrix is elements 12 to 15, which shows that the conversion does not
    // transpose.
    EXPECT_EQ(answer.instances[0].pose().ToGlm()[3], glm::vec4(0.5f, -1.25f, 4.0f, 1.0f));
    EXPECT_EQ(answer.calculationDuration, Tessel::Optional<double>::CreateSome(0.0213));
    // extraInfo is JSON inside a JSON string. One level of escaping is removed and the text is
    // handed on unparsed.
    EXPECT_EQ(answer.extraInfo, R"({"rotate":90,"locTotal":21.3})");
    EXPECT_TRUE(answer.errorMessage.OnNone());
}

TEST(TrackerExchange, EveryStatusNameOfTheServiceIsRead) {
    // The wire name is built from NameOf, so writing and reading a status are held together. Found
    // is not in this list because it needs at least one block.
    for (const auto status :
         {VelaTrackerLocalizationStatus::NotFound, VelaTrackerLocalizationStatus::RequestTimeout,
          VelaTrackerLocalizationStatus::RequestIntervalTooLow, VelaTrackerLocalizationStatus::QpsLimitExceeded,
          VelaTrackerLocalizationStatus::WakingUp, VelaTrackerLocalizationStatus::UnknownError}) {
        const std::string name(NameOf(status));
        SCOPED_TRACE(name);
        const auto answer =
            LocalizationExchange::ParseAnswer(200, R"({"status":")" + name + R"(","blocks":[],"extraInfo":""})");
        EXPECT_EQ(answer.status, status);
        EXPECT_TRUE(answer.instances.empty());
        EXPECT_TRUE(answer.calculationDuration.OnNone());
    }
}

TEST(TrackerExchange, BadAnswersBecomeUnknownErrorsThatSayWhy) {
    struct Case {
        long http;
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {401, R"({"status":"UnknownError","errorMessage":"InvalidSignature","blocks":[],"extraInfo":""})",
         "InvalidSignature"},
        {500, "<html>oops</html>", "HTTP 500"},
        {502, "", "HTTP 502"},
        {200, "", "empty answer"},
        {200, "[1,2]", "answer is not a JSON object"},
        {200, "{\"status\":", "answer is not a JSON object"},
        {200, R"({"blocks":[]})", "answer without status"},
        {200, R"({"status":"Lost"})", "unknown status Lost"},
        {200, R"({"status":"Found","blocks":[]})", "Found answer without blocks"},
        {200, R"({"status":"Found","blocks":[{"blockId":"b","name":"n","pose":[1,2,3]}]})",
         "answer with a block pose that is not 16 finite numbers"},
        {200, R"({"status":"Found","blocks":[{"blockId":"b","name":"n","pose":[3e38,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]})",
         "answer with a block pose that is not a rotation and a translation"},
        {200, R"({"status":"Found","blocks":[{"blockId":"b","name":"n","pose":[2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1]}]})",
         "answer with a block pose that is not a rotation and a translation"},
        {200, R"({"status":"Found","blocks":[{"blockId":"b","name":"n","pose":[-1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}]})",
         "answer with a block pose that is not a rotation and a translation"},
        {200, R"({"status":"Found","blocks":[{"name":"n","pose":[]}]})",
         "answer with a block without blockId, name or pose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto answer = LocalizationExchange::ParseAnswer(c.http, c.body);
        EXPECT_EQ(answer.status, VelaTrackerLocalizationStatus::UnknownError);
        EXPECT_EQ(answer.errorMessage, Tessel::Optional<std::string>::CreateSome(c.message));
        EXPECT_TRUE(answer.instances.empty());
    }
}

}  // namespace
}  // namespace Tessel::AR
