#include "CloudTestSupport.h"

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

using Matrix = std::array<double, 16>;  // column-major

// The entry in row r and column c sits at 4 * c + r. The product applies b first and then a. The
// sum builds up in place, so out has to start zeroed.
Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return out;
}

// A rotation of `degrees` about y followed by a translation.
Matrix Pose(double degrees, double x, double y, double z) {
    double a = degrees * std::numbers::pi / 180;
    // Each group of four is a column, and the translation sits at 12 to 14. At 90 degrees the x
    // axis (1, 0, 0) turns into (0, 0, -1).
    return {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, x, y, z, 1};
}

// Valid only for a rotation plus a translation, which is what Pose builds: the rotation is
// transposed, and the translation is turned by that transpose and negated. A matrix with scale
// would give a wrong result. For Pose(90, 1, 2, 3) the new translation is (3, -2, -1).
Matrix Inverse(const Matrix& m) {
    Matrix out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[4 * c + r] = m[4 * r + c];
    for (int r = 0; r < 3; ++r) out[12 + r] = -(m[4 * r] * m[12] + m[4 * r + 1] * m[13] + m[4 * r + 2] * m[14]);
    out[15] = 1;
    return out;
}

std::string Numbers(const Matrix& m) {
    std::ostringstream text;
    // 17 significant digits bring a double back unchanged from its text form, so the comparison
    // within 1e-9 is not spoiled by rounding in the request.
    text.precision(17);
    for (size_t i = 0; i < m.size(); ++i) text << (i ? "," : "") << m[i];
    return text.str();
}

const Matrix Alignment = Pose(90, 1, 2, 3);
const Matrix BlockInMap = Pose(-30, 4, 0, -2);
const std::string BlockId = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";
// Text behind a few binary bytes, not a picture. The tests in alignment mode get "Found" with it,
// and the last test expects it to be refused as no JPEG.
const std::string Image = std::string("\xff\xd8\xff\xe0 not really a jpeg", 20);

class LocalizationTest : public InProcessCloud {
protected:
    // A world whose Lobby has one recording with frames at 1000.0 and 1000.5.
    void StartWorld(Json settings) {
        // All files are written before StartServer gets the folder. Tests that change accounts or
        // groups follow the same order: write first, then start the world again.
        Json alignment;
        alignment["appId"] = LobbyApp;
        alignment["recording"] = "walk.tfs";
        alignment["alignment"] = Alignment;
        // Json::array keeps the single block inside an array; the inner braces, being pairs that
        // start with a string, become an object.
        alignment["blocks"] = Json::array({{{"blockId", BlockId}, {"name", "Atrium"}, {"pose", BlockInMap}}});
        alignment["frameTimestamps"] = Json::array({1000.0, 1000.5});
        std::filesystem::create_directories(world.Folder() / "localization");
        world.Write("localization/walk.json", alignment);
        world.Write("localization.json", settings);
        ServerOptions options;
        options.WorldFolder = world.Folder();
        options.LocalizeFromAlignments = true;  // the exchange is under test; ReferenceLocalizerTest sees pixels
        StartServer(options);
    }
    // With both limits at zero the first request is already answered with a result, and requests
    // may follow each other at once.
    void SetUp() override { StartWorld({{"wakeUpRequests", 0}, {"minRequestIntervalMs", 0}}); }

    static Entries FrameFields(double frameTimestamp, const Matrix& camera, const char* tracking = "Tracking") {
        std::ostringstream time;
        // The default of six digits would print both 1000.00001 and 1000.0000004 as 1000, and the
        // tests of the microsecond limit would then send the exact frame time.
        time.precision(17);
        time << frameTimestamp;
        // The order matters to the tests: one replaces the apiKey through index 0, and another
        // erases trackingStatus and cameraPose through indexes 8 and 9. A new field belongs after
        // those.
        Entries fields = {{"apiKey", DemoApiKey},
                          {"appId", LobbyApp},
                          {"frameTimestamp", time.str()},
                          {"imageWidth", "640"},
                          {"imageHeight", "480"},
                          {"focalLength", "500,500.5"},
                          {"principalPoint", "320,240"},
                          {"imageRotation", "90"},
                          {"trackingStatus", tracking},
                          {"cameraPose", Numbers(camera)},
                          {"message", ""},
                          {"allowNonTfsRemote", "false"},
                          {"accelerometer", "0,-1,0,999.9"},
                          {"imageDigest", Sha256(Image)}};
        return fields;
    }

    HttpResult Send(const Entries& fields, const std::string& secret = DemoSecret, const std::string& image = Image,
                    const std::string& path = "/v3/localize") {
        std::vector<Part> parts;
        // The signature is computed over the text fields alone. The picture is added afterwards
        // and is tied to them through imageDigest, so sending other bytes as the image also needs
        // a matching digest.
        for (auto& [key, value] : Sign(fields, secret)) parts.push_back({key, value});
        parts.push_back({"image", image, true});
        parts.push_back({"---", "", true});
        return client->SendMultipart("POST", "https://cls.vela.example" + path, parts);
    }

    static std::string Status(const HttpResult& result) {
        // Parsing without exceptions turns a broken body into a value that is not an object. The
        // text returned then shows up in the failed comparison instead of ending the test with an
        // exception.
        auto body = Json::parse(result.Body, nullptr, false);
        return body.is_object() ? body.value("status", std::string("?")) : "not JSON: " + result.Body;
    }

    WorldCopy world;
};

TEST_F(LocalizationTest, RecordedFramePlacesTheBlockWhereTheAlignmentPutsIt) {
    Matrix camera = Pose(15, 0.5, 1.5, -0.25);
    auto result = Send(FrameFields(1000.5, camera));
    ASSERT_EQ(result.Status, 200) << result.Body;
    auto body = result.JsonBody();
    EXPECT_EQ(body["status"], "Found");
    EXPECT_DOUBLE_EQ(body["calculationDuration"].get<double>(), 0.02);
    // extraInfo is a string that itself holds JSON, hence the second parse. The rotation in it
    // matches the imageRotation that FrameFields sent.
    auto extra = Json::parse(body["extraInfo"].get<std::string>());
    EXPECT_EQ(extra["rotate"], 90);
    ASSERT_EQ(body["blocks"].size(), 1u);
    EXPECT_EQ(body["blocks"][0]["blockId"], BlockId);
    EXPECT_EQ(body["blocks"][0]["name"], "Atrium");
    Matrix pose{};
    for (size_t i = 0; i < 16; ++i) pose[i] = body["blocks"][0]["pose"][i].get<double>();
    // C · P is the block in the motion-tracking frame, A⁻¹ · B.
    auto placed = Multiply(camera, pose);
    // The answer gives the block relative to the camera, so multiplying by the camera pose has to
    // remove the camera's share. What remains here is a rotation of -120 degrees and the
    // translation (5, -2, 3), whatever camera was sent.
    auto expected = Multiply(Inverse(Alignment), BlockInMap);
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(placed[i], expected[i], 1e-9) << i;
}

TEST_F(LocalizationTest, FramesTheAlignmentDoesNotKnowAreNotFound) {
    Matrix camera = Pose(0, 0, 0, 0);
    auto withoutPose = FrameFields(1000.0, camera);
    // The end of the range is exclusive, so this removes the fields at 8 and 9.
    withoutPose.erase(withoutPose.begin() + 8, withoutPose.begin() + 10);  // no trackingStatus, no cameraPose
    struct Case {
        std::string Name;
        Entries Fields;
    };
    // A frame that is not recognised is a normal answer with status 200 and an empty block list,
    // not an error. 1000.00001 is ten microseconds away from a recorded frame, and "Limited" is
    // sent with an exact frame time, so there the tracking status alone prevents a match.
    const Case cases[] = {
        {"live frame", FrameFields(1234.5, camera)},
        {"near but not within a microsecond", FrameFields(1000.00001, camera)},
        {"limited tracking", FrameFields(1000.0, camera, "Limited")},
        {"no spatial information", withoutPose},
    };
    for (const auto& c : cases) {
        auto result = Send(c.Fields);
        EXPECT_EQ(result.Status, 200) << c.Name;
        EXPECT_EQ(Status(result), "NotFound") << c.Name;
        EXPECT_TRUE(result.JsonBody()["blocks"].empty()) << c.Name;
    }
    // Within a microsecond counts as the same frame.
    EXPECT_EQ(Status(Send(FrameFields(1000.0000004, camera))), "Found");
}

TEST_F(LocalizationTest, RefusalsNameTheirCause) {
    Matrix camera = Pose(0, 0, 0, 0);
    auto with = [&](const std::string& key, const std::string& value) {
        auto fields = FrameFields(1000.0, camera);
        for (auto& field : fields)
            if (field.first == key) field.second = value;
        return fields;
    };
    auto without = [&](const std::string& key) {
        auto fields = FrameFields(1000.0, camera);
        std::erase_if(fields, [&](const auto& field) { return field.first == key; });
        return fields;
    };
    struct Case {
        std::string Name;
        Entries Fields;
        std::string Secret;
        long Status;
        std::string Message;
    };
    const Case cases[] = {
        {"no appId", without("appId"), DemoSecret, 400, "MalformedRequest: appId"},
        {"no message", without("message"), DemoSecret, 400, "MalformedRequest: message"},
        {"zero width", with("imageWidth", "0"), DemoSecret, 400, "MalformedRequest: imageWidth"},
        {"nan focal length", with("focalLength", "nan,1"), DemoSecret, 400, "MalformedRequest: focalLength"},
        {"hex principal point", with("principalPoint", "0x10,1"), DemoSecret, 400, "MalformedRequest: principalPoint"},
        {"three focal numbers", with("focalLength", "1,2,3"), DemoSecret, 400, "MalformedRequest: focalLength"},
        // Unknown is said by leaving the part out; a zero sent is a value, and no focal length.
        {"zero focal length", with("focalLength", "0,0"), DemoSecret, 400, "MalformedRequest: focalLength"},
        {"odd rotation", with("imageRotation", "45"), DemoSecret, 400, "MalformedRequest: imageRotation"},
        {"short pose", with("cameraPose", "1,0,0"), DemoSecret, 400, "MalformedRequest: cameraPose"},
        {"scaled pose", with("cameraPose", "2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1"), DemoSecret, 400,
         "MalformedRequest: cameraPose"},
        {"huge pose", with("cameraPose", "3e38,3e38,3e38,0,0,1,0,0,0,0,1,0,0,0,0,1"), DemoSecret, 400,
         "MalformedRequest: cameraPose"},
        {"plus-signed number", with("frameTimestamp", "+1000"), DemoSecret, 400, "MalformedRequest: frameTimestamp"},
        {"overflowing number", with("frameTimestamp", "1e400"), DemoSecret, 400, "MalformedRequest: frameTimestamp"},
        {"unknown tracking", with("trackingStatus", "Great"), DemoSecret, 400, "MalformedRequest: trackingStatus"},
        {"digest of other bytes", with("imageDigest", Sha256("other")), DemoSecret, 400, "ImageDigestMismatch"},
        {"wrong secret", FrameFields(1000.0, camera), "bad", 401, "InvalidSignature"},
        {"unknown key", with("apiKey", "nobody"), DemoSecret, 401, "InvalidSignature"},
        {"unknown service", with("appId", "no-such-service"), DemoSecret, 404, "ServiceNotFound"},
    };
    for (const auto& c : cases) {
        auto result = Send(c.Fields, c.Secret);
        EXPECT_EQ(result.Status, c.Status) << c.Name << ": " << result.Body;
        auto body = Json::parse(result.Body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << c.Name;
        EXPECT_EQ(body["status"], "UnknownError") << c.Name;
        EXPECT_EQ(body["errorMessage"], c.Message) << c.Name;
        EXPECT_EQ(body["extraInfo"], "") << c.Name;
        EXPECT_TRUE(body["blocks"].empty()) << c.Name;
    }
    // A stale timestamp fails the signature step.
    auto stale = FrameFields(1000.0, camera);
    stale.emplace_back("timestamp", std::to_string(std::stoll(NowText()) - 3600 * 1000));
    EXPECT_EQ(Json::parse(Send(stale).Body)["errorMessage"], "InvalidSignature");
    // Not multipart at all.
    auto plain = client->PostUrlEncoded("https://cls.vela.example/v3/localize", "apiKey=x");
    EXPECT_EQ(plain.Status, 400);
    EXPECT_EQ(plain.JsonBody()["errorMessage"], "MalformedRequest: body");
}

TEST_F(LocalizationTest, AnotherAccountsServiceIsNotAccessible) {
    auto accounts = world.Read("accounts.json");
    // Copies the first account and replaces its name, key, secret and token. The new account can
    // sign valid requests, but the Lobby service is not its own, which gives 403 and not the 404
    // of an unknown service.
    auto other = accounts[0];
    other["username"] = "other";
    other["apiKey"] = "other-key";
    other["apiSecret"] = "other-secret";
    other["token"] = "other-token";
    accounts.push_back(other);
    world.Write("accounts.json", accounts);
    StartWorld({{"wakeUpRequests", 0}, {"minRequestIntervalMs", 0}});
    auto fields = FrameFields(1000.0, Pose(0, 0, 0, 0));
    fields[0].second = "other-key";
    auto result = Send(fields, "other-secret");
    EXPECT_EQ(result.Status, 403);
    EXPECT_EQ(result.JsonBody()["errorMessage"], "ServiceNotAccessible");
}

TEST_F(LocalizationTest, AnIdleServiceWakesUpFirst) {
    StartWorld({{"wakeUpRequests", 2}, {"minRequestIntervalMs", 0}});
    auto fields = FrameFields(1000.0, Pose(0, 0, 0, 0));
    std::vector<std::string> statuses;
    // The same fields are sent each time. The first two requests use up the configured wake-up
    // count, and the third gets the result.
    for (int i = 0; i < 3; ++i) statuses.push_back(Status(Send(fields)));
    EXPECT_EQ(statuses, (std::vector<std::string>{"WakingUp", "WakingUp", "Found"}));
}

TEST_F(LocalizationTest, MinimumIntervalAndGroupQpsLimitRequests) {
    // A minute is far longer than the gap between the two requests, so the second one falls inside
    // the interval.
    StartWorld({{"wakeUpRequests", 0}, {"minRequestIntervalMs", 60000}});
    auto fields = FrameFields(1000.0, Pose(0, 0, 0, 0));
    EXPECT_EQ(Status(Send(fields)), "Found");
    EXPECT_EQ(Status(Send(fields)), "RequestIntervalTooLow");

    // The Lobby's group admits one request per second.
    auto groups = world.Read("groups.json");
    groups[0]["qps"] = 1;
    world.Write("groups.json", groups);
    // The interval goes back to zero; otherwise it could refuse the second request before the
    // group's limit is seen.
    StartWorld({{"wakeUpRequests", 0}, {"minRequestIntervalMs", 0}});
    EXPECT_EQ(Status(Send(fields)), "Found");
    EXPECT_EQ(Status(Send(fields)), "QpsLimitExceeded");
}

TEST_F(LocalizationTest, AddressPathsEndInLocalizeAndTheSignatureIsNotLogged) {
    auto fields = FrameFields(1000.0, Pose(0, 0, 0, 0));
    EXPECT_EQ(Status(Send(fields, DemoSecret, Image, "/localize")), "Found");
    // The sample services' addresses carry their uuid: "/localize/<uuid>" + "/localize".
    EXPECT_EQ(Status(Send(fields, DemoSecret, Image, std::string("/localize/") + LobbyApp + "/localize")), "Found");
    EXPECT_EQ(Send(fields, DemoSecret, Image, "/v3/other").Status, 404);
    auto log = AdminCall("GET", "/__admin/requests").JsonBody()["requests"];
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0]["form"]["signature"], "[redacted]");
    EXPECT_EQ(log[0]["files"]["image"]["size"], Image.size());
    EXPECT_EQ(log.dump().find(Image.substr(4)), std::string::npos);
    // The test mode says so in the log of every request it answered.
    EXPECT_NE(log[0].value("localizer", std::string()).find("alignment (test mode"), std::string::npos)
        << log[0].dump();
    EXPECT_FALSE(log[2].contains("localizer"));
}

TEST_F(LocalizationTest, OutsideTheTestModeThePictureIsLookedAtAndOneThatIsNoJpegIsRefused) {
    ServerOptions options;
    options.WorldFolder = world.Folder();
    StartServer(options);
    auto result = Send(FrameFields(1000.5, Pose(15, 0.5, 1.5, -0.25)));
    EXPECT_EQ(result.Status, 400) << result.Body;
    EXPECT_EQ(Json::parse(result.Body)["errorMessage"], "MalformedRequest: image (not a JPEG)");
    auto log = AdminCall("GET", "/__admin/requests").JsonBody()["requests"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["localizer"], "tags");
}

// A client that does not know the principal point leaves it out; the request is still one to answer.
TEST_F(LocalizationTest, AFrameWithoutPrincipalPointIsLocalized) {
    auto fields = FrameFields(1000.5, Pose(15, 0.5, 1.5, -0.25));
    std::erase_if(fields, [](const auto& field) { return field.first == "principalPoint"; });
    auto result = Send(fields);
    EXPECT_EQ(result.Status, 200) << result.Body;
    EXPECT_EQ(Status(result), "Found");
}

TEST_F(LocalizationTest, AFrameWithoutFocalLengthIsAnsweredByWhatTheLocalizerNeeds) {
    auto fields = FrameFields(1000.5, Pose(15, 0.5, 1.5, -0.25));
    std::erase_if(fields, [](const auto& field) { return field.first == "focalLength"; });

    // The alignment test mode never looks at the picture, so it needs no intrinsics.
    auto aligned = Send(fields);
    EXPECT_EQ(aligned.Status, 200) << aligned.Body;
    EXPECT_EQ(Status(aligned), "Found");

    // The tags' poses do: the refusal says what is missing, after the request was let in.
    ServerOptions options;
    options.WorldFolder = world.Folder();
    StartServer(options);
    auto tags = Send(fields);
    EXPECT_EQ(tags.Status, 400) << tags.Body;
    const Json body = Json::parse(tags.Body);
    EXPECT_EQ(body["status"], "UnknownError");
    EXPECT_EQ(body["errorMessage"].get<std::string>().rfind("FocalLengthRequired: ", 0), 0u) << tags.Body;
    EXPECT_TRUE(body["blocks"].empty());
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
