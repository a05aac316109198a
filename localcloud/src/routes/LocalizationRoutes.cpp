// The localization endpoint (docs/localization-exchange.md): POST "{ServerAddress}/localize" on the
// localization host, a signed multipart form with one camera frame. Refusals (malformed form, image
// digest, signature, service) come first, then the admission steps of LocalizationGate, then the
// frame is localized by the reference localizer from the tags its picture shows (ReferenceLocalizer).
// In the alignment test mode (ServiceContext::LocalizeFromAlignments, off unless asked for) the
// picture is not looked at: a frame of a recorded stream whose timestamp and tracked camera pose are
// known from an alignment file is "Found", every other frame "NotFound". The request log names the
// localizer that answered.
#include "localizer/ReferenceLocalizer.h"
#include "routes/LocalizationGate.h"
#include "routes/NumberText.h"
#include "routes/Replies.h"
#include "routes/Routes.h"
#include "routes/Signature.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>

namespace Tessel::Vela::LocalCloud {

namespace {

using Matrix = std::array<double, 16>;  // column-major: element (r, c) is [4 * c + r]

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    return out;
}

// Inverse of a rigid transform: transposed rotation, translation -Rᵀt.
Matrix RigidInverse(const Matrix& m) {
    Matrix out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[4 * c + r] = m[4 * r + c];
    for (int r = 0; r < 3; ++r) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += m[4 * r + k] * m[12 + k];
        out[12 + r] = -sum;
    }
    out[15] = 1;
    return out;
}

Matrix ToMatrix(const std::vector<double>& numbers) {
    Matrix out{};
    for (size_t i = 0; i < 16; ++i) out[i] = numbers[i];
    return out;
}

// 16 numbers in column-major order that are a rotation and a translation: the upper 3x3 has columns
// of length 1 at right angles (each within 0.002, as the client checks before it sends), is not
// mirrored, and the last row is 0, 0, 0, 1.
bool RigidTransform(const std::vector<double>& m) {
    const auto dot = [&](size_t a, size_t b) {
        return m[4 * a] * m[4 * b] + m[4 * a + 1] * m[4 * b + 1] + m[4 * a + 2] * m[4 * b + 2];
    };
    for (size_t a = 0; a < 3; ++a)
        for (size_t b = a; b < 3; ++b)
            if (!(std::fabs(dot(a, b) - (a == b ? 1.0 : 0.0)) <= 0.002)) return false;
    const double determinant =
        m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
    return determinant > 0 && std::fabs(m[3]) <= 0.001 && std::fabs(m[7]) <= 0.001 && std::fabs(m[11]) <= 0.001 &&
           std::fabs(m[15] - 1.0) <= 0.001;
}

bool ParseList(const std::string& text, size_t count, std::vector<double>& values) {
    values.clear();
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        double value = 0;
        if (!ParseNumber(
                std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start),
                value))
            return false;
        values.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values.size() == count;
}

bool ParsePositiveInt(const std::string& text, int64_t& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoll(text);
    return value >= 1;
}

Reply Answer(int httpStatus, const std::string& status, Json blocks, std::optional<double> calculation,
             const std::string& errorMessage, const std::string& extraInfo) {
    Json body;
    body["status"] = status;
    body["timestamp"] = NowMilliseconds();
    body["blocks"] = std::move(blocks);
    if (calculation) body["calculationDuration"] = *calculation;
    if (!errorMessage.empty()) body["errorMessage"] = errorMessage;
    body["extraInfo"] = extraInfo;
    return JsonReply(httpStatus, body);
}

Reply Refuse(int httpStatus, const std::string& message) {
    return Answer(httpStatus, "UnknownError", Json::array(), std::nullopt, message, "");
}

Reply Malformed(const std::string& part) { return Refuse(400, "MalformedRequest: " + part); }

struct Frame {
    double FrameTimestamp = 0;
    int64_t Rotation = 0;
    std::optional<Matrix> CameraPose;
    bool Tracking = false;
    FrameImage Image;
};

constexpr const char* TagLocalizer = "tags";
constexpr const char* FocalLengthRequired =
    "FocalLengthRequired: the frame has no focal length; this service localizes only frames with the camera's "
    "focal length in pixels";
constexpr const char* AlignmentLocalizer = "alignment (test mode: the picture is not looked at)";

class LocalizationEndpoint {
public:
    explicit LocalizationEndpoint(const ServiceContext& context) : context(context), localizer(context.TheWorld) {}

    Reply Localize(const Exchange& exchange) {
        if (!exchange.IsMultipart) return Malformed("body");
        std::map<std::string, std::string> text;
        NameValueList signedEntries;
        const FormPart* image = nullptr;
        for (const auto& part : exchange.Form) {
            if (part.IsFile()) {
                if (part.Name == "image") image = &part;
                continue;
            }
            if (!text.emplace(part.Name, part.Content).second) return Malformed(part.Name);
            signedEntries.emplace_back(part.Name, part.Content);
        }
        static const char* const required[] = {"apiKey",      "appId",         "frameTimestamp", "imageWidth",
                                               "imageHeight", "imageRotation", "message",        "allowNonTfsRemote",
                                               "imageDigest", "timestamp",     "signature"};
        for (const char* name : required)
            if (!text.count(name)) return Malformed(name);
        if (image == nullptr) return Malformed("image");

        Frame frame;
        int64_t size = 0;
        std::vector<double> list;
        if (!ParseNumber(text["frameTimestamp"], frame.FrameTimestamp)) return Malformed("frameTimestamp");
        if (!ParsePositiveInt(text["imageWidth"], size)) return Malformed("imageWidth");
        frame.Image.Width = static_cast<int>(size);
        if (!ParsePositiveInt(text["imageHeight"], size)) return Malformed("imageHeight");
        frame.Image.Height = static_cast<int>(size);
        // A client that does not know the focal length leaves it out; a value sent must be one.
        if (text.count("focalLength")) {
            if (!ParseList(text["focalLength"], 2, list) || !(list[0] > 0) || !(list[1] > 0))
                return Malformed("focalLength");
            frame.Image.Camera.Fx = list[0];
            frame.Image.Camera.Fy = list[1];
        }
        // Left out as well when the client does not know it (the localizer takes the picture's centre).
        frame.Image.PrincipalPointGiven = text.count("principalPoint") != 0;
        if (frame.Image.PrincipalPointGiven) {
            if (!ParseList(text["principalPoint"], 2, list)) return Malformed("principalPoint");
            frame.Image.Camera.Cx = list[0];
            frame.Image.Camera.Cy = list[1];
        }
        frame.Image.Jpeg = image->Content;
        const std::string& rotation = text["imageRotation"];
        if (rotation != "0" && rotation != "90" && rotation != "180" && rotation != "270" && rotation != "-90")
            return Malformed("imageRotation");
        frame.Rotation = std::stoll(rotation);
        if (text["allowNonTfsRemote"] != "true" && text["allowNonTfsRemote"] != "false")
            return Malformed("allowNonTfsRemote");
        if (text.count("trackingStatus")) {
            const std::string& status = text["trackingStatus"];
            if (status != "NotTracking" && status != "Limited" && status != "Tracking")
                return Malformed("trackingStatus");
            frame.Tracking = status == "Tracking";
        }
        if (text.count("cameraPose")) {
            if (!ParseList(text["cameraPose"], 16, list) || !RigidTransform(list)) return Malformed("cameraPose");
            frame.CameraPose = ToMatrix(list);
        }
        if (text.count("accelerometer") && !ParseList(text["accelerometer"], 4, list))
            return Malformed("accelerometer");
        if (text.count("location") && !ParseList(text["location"], 5, list)) return Malformed("location");
        const std::string& timestamp = text["timestamp"];
        if (timestamp.empty() || timestamp.size() > 18 ||
            timestamp.find_first_not_of("0123456789") != std::string::npos)
            return Malformed("timestamp");

        if (!ConstantTimeEquals(Sha256Hex(image->Content), text["imageDigest"]))
            return Refuse(400, "ImageDigestMismatch");

        const Account* account = context.TheWorld.FindAccountByApiKey(text["apiKey"]);
        int64_t now = NowMilliseconds();
        if (account == nullptr ||
            VerifySignedEntries(signedEntries, account->ApiSecret, now, context.TheWorld.TimestampToleranceMs))
            return Refuse(401, "InvalidSignature");
        const LocalizationService* service = context.TheWorld.FindService(text["appId"]);
        if (service == nullptr) return Refuse(404, "ServiceNotFound");
        if (service->Owner != account->Username) return Refuse(403, "ServiceNotAccessible");

        const ServiceGroup* group = context.TheWorld.FindGroup(service->Group);
        switch (context.Gate.Admit(service->Group, group ? group->Qps : 0, account->ApiKey, service->Uuid,
                                   service->Limits, now)) {
        case LocalizationGate::Verdict::QpsLimitExceeded:
            return Answer(200, "QpsLimitExceeded", Json::array(), std::nullopt, "", "");
        case LocalizationGate::Verdict::RequestIntervalTooLow:
            return Answer(200, "RequestIntervalTooLow", Json::array(), std::nullopt, "", "");
        case LocalizationGate::Verdict::WakingUp: return Answer(200, "WakingUp", Json::array(), std::nullopt, "", "");
        case LocalizationGate::Verdict::Pass: break;
        }
        Reply reply =
            context.LocalizeFromAlignments ? LocalizeFromAlignment(*service, frame) : LocalizeFromTags(*service, frame);
        reply.Localizer = context.LocalizeFromAlignments ? AlignmentLocalizer : TagLocalizer;
        return reply;
    }

private:
    Reply LocalizeFromTags(const LocalizationService& service, const Frame& frame) {
        // The tags' poses come from their corners through the camera's intrinsics; without a focal
        // length there is nothing to solve with, and guessing one would answer a pose that is not.
        if (!(frame.Image.Camera.Fx > 0)) return Refuse(400, FocalLengthRequired);
        const auto started = std::chrono::steady_clock::now();
        const LocalizeOutcome outcome = localizer.Localize(service, frame.Image);
        if (!outcome.ImageError.empty()) return Refuse(400, "MalformedRequest: image (" + outcome.ImageError + ")");
        const double totalMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        Json extra;
        extra["rotate"] = frame.Rotation;
        extra["locTotal"] = totalMs;
        extra["locDecode"] = outcome.DecodeMs;
        extra["locDetect"] = outcome.DetectMs;
        extra["locSolve"] = outcome.SolveMs;
        extra["locTags"] = outcome.TagsSeen;
        if (!outcome.Blocks.empty()) {
            extra["locCorners"] = outcome.Blocks.front().Corners;
            extra["locRmsPx"] = outcome.Blocks.front().RmsPixels;
            extra["locSigmaCm"] = outcome.Blocks.front().PositionSigma * 100;
        }
        Json blocks = Json::array();
        for (const LocatedBlock& block : outcome.Blocks) {
            Json entry;
            entry["blockId"] = block.BlockId;
            entry["name"] = block.Name;
            entry["pose"] = block.Pose;
            blocks.push_back(entry);
        }
        const char* status = blocks.empty() ? "NotFound" : "Found";
        return Answer(200, status, std::move(blocks), totalMs / 1000, "", extra.dump());
    }

    Reply LocalizeFromAlignment(const LocalizationService& service, const Frame& frame) const {
        double calculationMs = static_cast<double>(context.TheWorld.CalculationDurationMs);
        Json extra;
        extra["rotate"] = frame.Rotation;
        extra["locTotal"] = calculationMs;
        std::string extraInfo = extra.dump();
        const Alignment* match = nullptr;
        if (frame.CameraPose && frame.Tracking) {
            for (const auto& alignment : context.TheWorld.Alignments) {
                if (alignment.AppId != service.Uuid) continue;
                for (double t : alignment.FrameTimestamps)
                    if (std::fabs(t - frame.FrameTimestamp) <= 1e-6) match = &alignment;
                if (match) break;
            }
        }
        if (match == nullptr) return Answer(200, "NotFound", Json::array(), calculationMs / 1000, "", extraInfo);
        // P = (A · C)⁻¹ · B, so that C · P = A⁻¹ · B, the block in the motion-tracking frame.
        Matrix cameraInMap = RigidInverse(Multiply(ToMatrix(match->Pose), *frame.CameraPose));
        Json blocks = Json::array();
        for (const auto& block : match->Blocks) {
            Matrix pose = Multiply(cameraInMap, ToMatrix(block.Pose));
            Json entry;
            entry["blockId"] = block.BlockId;
            entry["name"] = block.Name;
            entry["pose"] = pose;
            blocks.push_back(entry);
        }
        return Answer(200, "Found", blocks, calculationMs / 1000, "", extraInfo);
    }

    const ServiceContext& context;
    ReferenceLocalizer localizer;
};

}  // namespace

void RegisterLocalizationRoutes(Router& router, ServiceContext& context) {
    auto endpoint = std::make_shared<LocalizationEndpoint>(context);
    auto handle = [endpoint](const Exchange& exchange) { return endpoint->Localize(exchange); };
    // The server address may carry a path ("https://cls.vela.example/v3", or the sample world's
    // "https://cls.vela.example/localize/<uuid>"); "/localize" is appended to it.
    router.Add(HostKind::Localization, "POST", "/localize", handle);
    router.Add(HostKind::Localization, "POST", "/{}/localize", handle);
    router.Add(HostKind::Localization, "POST", "/{}/{}/localize", handle);
}

}  // namespace Tessel::Vela::LocalCloud
