// localize RECORDING --user NAME --app-id ID [--network FILE] [--results DIR] [--max-seconds S]
//          [--interval S] [--request-timeout S] [--trajectory DIR] [--real-time] [--rate-share I/N]
//          [--min-request-gap S] [--simulate-client-fault image-turned]
//   Replays a frame-stream recording through the Vela tracker against one localization service of
//   the account, as the validation toolbars do on a device: sign in (password from the first line of
//   standard input), look up the service's address and keys, and replay the recording through the
//   validation session and the localize toolbar of the AR scene (localize/RecordingReplay.h) to its
//   end (or for S seconds of it) in the headless frame loop, paced by the recording's own time so that
//   the same frames go on any machine (RecordingReplay.h): as fast as the answers come, or with
//   --real-time at the recording's own speed. The requests stay under the service group's requests a
//   second from the catalogue and --min-request-gap (wall seconds, default 0.2 s: the usual service
//   minimum per API key) apart; --rate-share I/N makes this replay the I-th of N that share both
//   (localize/RequestSlots.h). A recording without its
//   sidecar (recovered after a crash) is replayed with a warning on standard error; its frames go
//   without sensor readings. An unreadable sidecar is an error.
//
//   Standard output, one JSON object per line:
//     {"kind":"answer", "index", "status", "frameTimestamp", "seconds" (frame time from the first
//      frame), "serverResponseDuration" (seconds from the request leaving to the answer arriving, as
//      the HTTP client measured it), "serverCalculationDuration", for an exchange that got an HTTP
//      answer "exchange": {"connectMs", "tlsMs", "firstByteMs", "totalMs" (each the milliseconds
//      from the start of the exchange at which that part was over; connect and TLS 0 on a kept
//      connection), "reusedConnection"}, "errorMessage", "blocks":
//      [{"id","name"}], "blockRoot": {"position":[x,y,z], "rotation":[x,y,z,w]} (world pose of the
//      map holder's block root after the answer), for a Found answer to a frame with ground truth
//      "poseError": {"positionCm", "rotationDegrees"} (localize/PoseError.h), and with --results
//      "record" and "picture"}
//     {"kind":"summary", "answers", "statuses": {name: count}, "foundRatio", "medianResponseSeconds",
//      "medianResponseMs",
//      "recordingSeconds", "playedSeconds", "frames", "answersInError", "refusedForPace" (answers
//      refused for the client's pace: QpsLimitExceeded, RequestIntervalTooLow), and for a recording with ground truth
//      "poseError": {"answers", "positionCm": {"median", "p90", "max"}, "rotationDegrees": {...}}}
//   With --trajectory DIR the camera poses of the Found answers are written in the TUM format
//   (localize/TumTrajectory.h) after the summary: DIR/estimate.tum (the camera in the located block's
//   frame by each answer) and, for a recording with ground truth, DIR/truth.tum (where it truly was),
//   both with the same timestamps. Their pose errors are the ones printed: the distance between the
//   block's origin as seen from the estimated and from the true camera, and the angle between the two
//   camera rotations, are the placed map's errors.
//   Progress goes to standard error. With --results DIR every answer is also saved as a result record
//   ("<stamp>.png.json") by the toolbar, with the PNG of the sent camera frame (upright by the
//   answer's rotation) written on its worker beside it. --interval is the tracker's
//   least recording time between two requests (default 0.25 s, just above the usual service minimum of 0.2 s).
//
//   Exit status (also in --help): 0 when every answer is usable and, with --results,
//   every record and picture was written; 1 with a message on standard error before anything is
//   played (unreadable recording or sidecar, sign-in refused, unknown app id), or after the summary
//   when the service never answered, when any answer is in error (UnknownError or RequestTimeout,
//   counted by status), or when records or pictures could not be written (counted); 2 for a usage
//   error.
#include "app/CloudSession.h"
#include "app/Commands.h"
#include "base/TerminalText.h"

#include "ar/tracker/VelaTrackerSettings.h"
#include "base/HttpRequest.h"
#include "base/JsonWriter.h"
#include "engine/scene/Engine.h"
#include "localize/RecordingReplay.h"
#include "localize/TumTrajectory.h"
#include "scenes/LocalizeToolbarTemplate.h"
#include "service/NetworkSettings.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Vela::Toolbox::App {
namespace {

using Validation::RecordingReplay;
using Validation::ReplayAnswer;

struct LocalizeOptions {
    std::string recording;
    std::string user;
    std::string appId;
    const Service::NetworkSettings* base = nullptr;  // the toolbox's settings, owned by main
    std::string network;
    std::string results;
    double maxSeconds = 0;  // 0: to the end
    double interval = 0.25;
    double requestTimeout = 10.0;
    std::string simulateClientFault;  // "image-turned": the pictures go out turned by 180°
    std::string trajectory;           // folder for estimate.tum and truth.tum; empty: none
    bool realTime = false;
    std::string rateShare = "1/1";  // this replay's share of the group's rate, "I/N"
    double minRequestGap = 0.2;     // wall seconds between two requests of the API key
};

// The estimated and the true camera poses of the answers that have both (only the estimate for a
// recording without ground truth), in the block's frame, as TUM files in `folder`.
void WriteTrajectories(const std::filesystem::path& folder, const RecordingReplay& replay) {
    const bool withTruth = replay.GroundTruth().has_value();
    std::vector<Validation::StampedPose> estimate, truth;
    for (const ReplayAnswer& answer : replay.Answers()) {
        if (!answer.cameraInBlock || answer.frameTimestamp.OnNone()) continue;
        if (withTruth && !answer.trueCameraInBlock) continue;
        const double timestamp = answer.frameTimestamp.Value();
        estimate.push_back({timestamp, *answer.cameraInBlock});
        if (withTruth) truth.push_back({timestamp, *answer.trueCameraInBlock});
    }
    try {
        Validation::TumTrajectory::Write(folder / "estimate.tum", estimate);
        if (withTruth) Validation::TumTrajectory::Write(folder / "truth.tum", truth);
    } catch (const std::exception& error) {
        throw Validation::ReplayError("--trajectory " + folder.string() + ": " + error.what());
    }
    std::cerr << "localize: " << estimate.size() << " poses in " << (folder / "estimate.tum").string();
    if (withTruth) {
        std::cerr << " and " << (folder / "truth.tum").string() << "\n";
    } else {
        std::cerr << "; the recording has no ground truth, so no truth.tum\n";
    }
}

// Seconds as JSON; null when unknown.
void WriteSeconds(Engine::JsonWriter& json, const Tessel::Optional<double>& value) {
    if (value.OnSome()) {
        json.Double(value.Value());
    } else {
        json.Null();
    }
}

void WriteSpread(Engine::JsonWriter& json, const Validation::ErrorSpread& spread) {
    const auto value = [&json](const char* key, const std::optional<double>& v) {
        json.Key(key);
        if (v) {
            json.Double(*v);
        } else {
            json.Null();
        }
    };
    json.BeginObject();
    value("median", spread.median);
    value("p90", spread.percentile90);
    value("max", spread.maximum);
    json.EndObject();
}

std::string AnswerLine(const ReplayAnswer& answer, double startTimestamp) {
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("kind").String("answer");
    json.Key("index").Int(static_cast<std::int64_t>(answer.index));
    json.Key("status").String(AR::ToString(answer.status));
    json.Key("frameTimestamp");
    WriteSeconds(json, answer.frameTimestamp);
    json.Key("seconds");
    if (answer.frameTimestamp.OnSome()) {
        json.Double(answer.frameTimestamp.Value() - startTimestamp);
    } else {
        json.Null();
    }
    json.Key("serverResponseDuration");
    WriteSeconds(json, answer.serverResponseDuration);
    json.Key("serverCalculationDuration");
    WriteSeconds(json, answer.serverCalculationDuration);
    if (answer.exchange) {
        const Engine::HttpTimings& parts = *answer.exchange;
        json.Key("exchange").BeginObject();
        json.Key("connectMs").Double(parts.connect * 1000.0);
        json.Key("tlsMs").Double(parts.tls * 1000.0);
        json.Key("firstByteMs").Double(parts.firstByte * 1000.0);
        json.Key("totalMs").Double(parts.total * 1000.0);
        json.Key("reusedConnection").Bool(parts.reusedConnection);
        json.EndObject();
    }
    if (!answer.errorMessage.empty()) json.Key("errorMessage").String(answer.errorMessage);
    json.Key("blocks").BeginArray();
    for (const ReplayAnswer::Block& block : answer.blocks) {
        json.BeginObject().Key("id").String(block.id).Key("name").String(block.name).EndObject();
    }
    json.EndArray();
    const glm::vec3& position = answer.blockRoot.position;
    const glm::quat& rotation = answer.blockRoot.rotation;
    json.Key("blockRoot").BeginObject();
    json.Key("position").BeginArray().Double(position.x).Double(position.y).Double(position.z).EndArray();
    json.Key("rotation").BeginArray();
    json.Double(rotation.x).Double(rotation.y).Double(rotation.z).Double(rotation.w);
    json.EndArray();
    json.EndObject();
    if (answer.poseError) {
        json.Key("poseError").BeginObject();
        json.Key("positionCm").Double(answer.poseError->positionCentimetres);
        json.Key("rotationDegrees").Double(answer.poseError->rotationDegrees);
        json.EndObject();
    }
    if (answer.record) json.Key("record").String(answer.record->string());
    if (answer.picture) json.Key("picture").String(answer.picture->string());
    json.EndObject();
    return json.Take();
}

std::string SummaryLine(const Validation::ReplaySummary& summary, bool withResults) {
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("kind").String("summary");
    json.Key("answers").Int(static_cast<std::int64_t>(summary.answers));
    json.Key("statuses").BeginObject();
    for (const auto& [status, count] : summary.statuses) json.Key(status).Int(count);
    json.EndObject();
    json.Key("foundRatio").Double(summary.foundRatio);
    json.Key("medianResponseSeconds");
    if (summary.medianResponseSeconds) {
        json.Double(*summary.medianResponseSeconds);
    } else {
        json.Null();
    }
    json.Key("medianResponseMs");
    if (summary.medianResponseSeconds) {
        json.Double(*summary.medianResponseSeconds * 1000.0);
    } else {
        json.Null();
    }
    json.Key("recordingSeconds").Double(summary.recordingSeconds);
    json.Key("playedSeconds").Double(summary.playedSeconds);
    json.Key("frames").Int(static_cast<std::int64_t>(summary.frames));
    json.Key("answersInError").Int(static_cast<std::int64_t>(summary.answersInError));
    json.Key("refusedForPace").Int(static_cast<std::int64_t>(summary.refusedForPace));
    json.Key("answersNotHandled").Int(static_cast<std::int64_t>(summary.answersNotHandled));
    if (withResults) {
        json.Key("notWritten").BeginObject();
        json.Key("records").Int(static_cast<std::int64_t>(summary.recordsNotWritten));
        json.Key("pictures").Int(static_cast<std::int64_t>(summary.picturesNotWritten));
        json.EndObject();
    }
    if (summary.groundTruth) {
        json.Key("poseError").BeginObject();
        json.Key("answers").Int(static_cast<std::int64_t>(summary.positionError.count));
        json.Key("positionCm");
        WriteSpread(json, summary.positionError);
        json.Key("rotationDegrees");
        WriteSpread(json, summary.rotationError);
        json.EndObject();
    }
    json.EndObject();
    return json.Take();
}

void RunLocalize(const LocalizeOptions& options) {
    const std::optional<Validation::RequestShare> share = Validation::RequestShare::Parse(options.rateShare);
    if (!share) throw CommandUsageError("--rate-share " + options.rateShare + ": must be I/N with 1 <= I <= N");
    Validation::RecordingCheck check;
    try {
        check = RecordingReplay::CheckRecording(options.recording);
    } catch (const Validation::ReplayError& error) {
        throw CommandFailure(error.what());
    }
    if (check.missingSidecar) {
        std::cerr << "localize: warning: the sidecar " << check.missingSidecar->string()
                  << " is missing; the frames are sent without sensor readings (accelerometer, location)\n";
    }
    const double startTimestamp = check.startTimestamp;
    for (const auto& [flag, folder] :
         {std::pair{"--results", &options.results}, {"--trajectory", &options.trajectory}}) {
        if (folder->empty()) continue;
        std::error_code error;
        std::filesystem::create_directories(*folder, error);
        if (error) throw CommandFailure(std::string(flag) + " " + *folder + ": " + error.message());
    }
    const Service::NetworkSettings network = UseNetwork(options.network, *options.base);
    Engine::Reset();
    const CloudSession account = SignInFromStandardInput(options.user, network);
    std::cerr << "localize: signed in as " << options.user << "\n";
    const Service::CLSInfo service = FindLocalizationService(account, options.appId);
    if (service.ServerAddress.empty()) throw CommandFailure("service " + options.appId + " has no server address");
    std::cerr << Engine::ForTerminal("localize: service " + service.Name + " (" + service.AppID + ") at " +
                                     service.ServerAddress)
              << "\n";

    Validation::ReplayOptions replayOptions;
    replayOptions.recording = options.recording;
    replayOptions.service = {service.ServerAddress, account.access.APIKey, account.access.APISecret, service.AppID};
    replayOptions.toolbarTemplate = Scenes::LocalizeToolbarTemplate();
    replayOptions.localizationDomain = network.localizationDomain;
    if (!options.results.empty()) replayOptions.resultsFolder = std::filesystem::absolute(options.results);
    replayOptions.maxSeconds = options.maxSeconds;
    replayOptions.interval = options.interval;
    replayOptions.requestTimeout = options.requestTimeout;
    replayOptions.sendImageTurned = options.simulateClientFault == "image-turned";
    replayOptions.realTime = options.realTime;
    const int qps = service.Group.OnSome() ? service.Group.Value().QPS : 0;
    replayOptions.slots = Validation::RequestSlots(qps, options.minRequestGap, *share);
    if (qps > 0) {
        std::cerr << "localize: requests spread under the group's " << qps << " requests a second (share "
                  << options.rateShare << ")\n";
    }
    replayOptions.onAnswer = [startTimestamp](const ReplayAnswer& answer) {
        std::cout << AnswerLine(answer, startTimestamp) << std::endl;
    };
    replayOptions.progress = [](const std::string& line) { std::cerr << "localize: " << line << "\n"; };

    Engine::Reset();
    std::optional<std::string> silence;
    std::optional<std::string> shortfall;
    std::optional<std::string> failure;
    try {
        RecordingReplay replay(std::move(replayOptions));
        replay.Run();
        std::cout << SummaryLine(replay.Summary(), !options.results.empty()) << std::endl;
        silence = replay.ServiceSilence();
        shortfall = replay.Shortfall();
        if (!options.trajectory.empty()) WriteTrajectories(options.trajectory, replay);
    } catch (const Validation::ReplayError& error) {
        failure = error.what();
    }
    Engine::Reset();
    if (failure) throw CommandFailure(*failure);
    if (silence) throw CommandFailure("localization service " + options.appId + ": " + *silence);
    if (shortfall) throw CommandFailure("localize " + options.recording + ": " + *shortfall);
}

}  // namespace

void AddLocalizeCommands(CLI::App& root, const Service::NetworkSettings& network) {
    auto options = std::make_shared<LocalizeOptions>();
    options->base = &network;
    CLI::App* localize =
        root.add_subcommand("localize",
                            "Replay a recording through the Vela tracker against a localization service (password on "
                            "standard input)");
    localize
        ->add_option("RECORDING", options->recording,
                     "Frame-stream recording (.tfs; without its sidecar the frames go without sensor readings)")
        ->required();
    localize->add_option("--user", options->user, "User name")->required();
    localize->add_option("--app-id", options->appId, "App id of the localization service")->required();
    localize->add_option("--network", options->network, "Network settings file (JSON)")->check(CLI::ExistingFile);
    localize->add_option("--results", options->results, "Folder for the result records and frame pictures");
    localize->add_option("--max-seconds", options->maxSeconds, "Stop after this many seconds of the recording")
        ->check(CLI::PositiveNumber);
    localize->add_option("--interval", options->interval, "Least seconds of the recording between two requests")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    localize->add_option("--request-timeout", options->requestTimeout, "Seconds to wait for an answer")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    localize->add_option("--trajectory", options->trajectory,
                         "Folder for estimate.tum and truth.tum: the estimated and the true camera poses (TUM format)");
    localize
        ->add_option("--simulate-client-fault", options->simulateClientFault,
                     "Test setting: behave like a broken client (image-turned: send the pictures turned by 180°)")
        ->check(CLI::IsMember({"image-turned"}));
    localize->add_flag("--real-time", options->realTime,
                       "Play at the recording's own pace (by default as fast as the answers come; the same frames "
                       "go out either way)");
    localize
        ->add_option("--rate-share", options->rateShare,
                     "This replay's share I/N of the service group's requests a second, when N replays run at once")
        ->capture_default_str();
    localize
        ->add_option("--min-request-gap", options->minRequestGap,
                     "Least seconds between two requests under the account's API key, of all the replays sharing "
                     "the rate (the service refuses closer ones)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    localize->footer(
        "Exit status: 0 when every answer is usable and, with --results, every record and picture was written. 1, "
        "with the reason on standard error, when the recording, the sign-in or the service cannot be used (nothing is "
        "played), or, after the summary line, when the service never answered, any answer is in error (UnknownError "
        "or RequestTimeout; WakingUp, RequestIntervalTooLow and QpsLimitExceeded are not), or any record or picture "
        "could not be written: each counted. 2: a usage error.");
    localize->callback([options] { RunLocalize(*options); });
}

}  // namespace Tessel::Vela::Toolbox::App
