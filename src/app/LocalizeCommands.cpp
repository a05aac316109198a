// localize RECORDING --user NAME --app-id ID [--network FILE] [--results DIR] [--max-seconds S]
//          [--interval S] [--request-timeout S]
//   Replays a frame-stream recording through the Vela tracker against one localization service of
//   the account, as the validation toolbars do on a device: sign in (password from the first line of
//   standard input), look up the service's address and keys, build the validation session with the
//   frame player on the recording and the tracker on the service, and play the recording to its end
//   (or for S seconds) in the headless frame loop on the real clock.
//
//   Standard output, one JSON object per line:
//     {"kind":"answer", "index", "status", "frameTimestamp", "seconds" (frame time from the first
//      frame), "serverResponseDuration", "serverCalculationDuration", "errorMessage", "blocks":
//      [{"id","name"}], "blockRoot": {"position":[x,y,z], "rotation":[x,y,z,w]} (world pose of the
//      map holder's block root after the answer), and with --results "record" and "picture"}
//     {"kind":"summary", "answers", "statuses": {name: count}, "foundRatio", "medianResponseSeconds",
//      "recordingSeconds", "playedSeconds", "frames"}
//   Progress goes to standard error. With --results DIR every answer is also saved as a result record
//   ("<stamp>.png.json") with the PNG of the sent camera frame beside it. --interval is the tracker's
//   least time between two requests (default 0.25 s, just above the usual service minimum of 0.2 s).
//
//   Exit status 1 with a message on standard error: unreadable recording or sidecar, sign-in refused,
//   unknown app id, or a service that never answered (every answer a connection failure or time-out).
#include "app/CloudSession.h"
#include "app/Commands.h"

#include "ar/ARSession.h"
#include "ar/FramePlayer.h"
#include "ar/FrameStreamSidecar.h"
#include "ar/tfs/TfsReader.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/AtomicFile.h"
#include "engine/Engine.h"
#include "engine/FrameLoop.h"
#include "engine/GameObject.h"
#include "engine/JsonWriter.h"
#include "engine/Texture2D.h"
#include "engine/Transform.h"
#include "localize/ResolveDataFromResponse.h"
#include "localize/UtilSession.h"
#include "mapscene/BlockHolder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Data = Tessel::Vela::Validation::Data;
using AR::VelaTrackerLocalizationStatus;
using Clock = std::chrono::steady_clock;

struct LocalizeOptions {
    std::string recording;
    std::string user;
    std::string appId;
    std::string network;
    std::string results;
    double maxSeconds = 0;  // 0: to the end
    double interval = 0.25;
    double requestTimeout = 10.0;
};

// Seconds as JSON; null when unknown.
void WriteSeconds(Engine::JsonWriter& json, const Tessel::Optional<double>& value) {
    if (value.OnSome()) {
        json.Double(value.Value());
    } else {
        json.Null();
    }
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The recording and its sidecar must be readable before anyone signs in. Returns the timestamp of
// the first frame.
double CheckRecording(const std::string& recording) {
    if (!std::filesystem::is_regular_file(recording)) throw CommandFailure(recording + ": no such recording");
    std::size_t frames = 0;
    double start = 0;
    try {
        const AR::Tfs::TfsReader reader(recording);
        frames = reader.frameCount();
        if (frames > 0) start = reader.startTimestamp();
    } catch (const std::exception& error) {
        throw CommandFailure(recording + ": not a readable frame-stream recording: " + error.what());
    }
    if (frames == 0) throw CommandFailure(recording + ": the recording has no frames");
    const std::filesystem::path sidecar = AR::FrameStreamSidecar::PathFor(recording);
    if (!std::filesystem::exists(sidecar)) {
        throw CommandFailure(recording + ": its sidecar " + sidecar.string() +
                             " is missing (the tracker sends the recorded sensor readings with every frame)");
    }
    try {
        AR::FrameStreamSidecar::Load(sidecar);
    } catch (const std::exception& error) {
        throw CommandFailure(sidecar.string() + ": not a readable sidecar: " + error.what());
    }
    return start;
}

// Client-side failures: nothing came back from the service.
bool NoAnswerFromService(const AR::VelaTrackerLocalizationResponseData& data) {
    return data.serverResponseDuration.OnNone() && (data.status == VelaTrackerLocalizationStatus::UnknownError ||
                                                    data.status == VelaTrackerLocalizationStatus::RequestTimeout);
}

// One replay: the session, what came back, and what was printed.
class Replay {
public:
    Replay(const LocalizeOptions& options, const AR::VelaLocalizationServiceConfig& service, double startTimestamp)
        : options(options), startTimestamp(startTimestamp) {
        session = Validation::Util::CreateARSessionForFramePlayerValidation();
        Engine::GameObject* root = session->gameObject();
        tracker = root->FindChild("VelaTrackerFrameFilter", true)->GetComponent<AR::VelaTrackerFrameFilter>();
        player = root->FindChild("FramePlayer", true)->GetComponent<AR::FramePlayer>();
        tracker->SetServiceConfig(service);
        tracker->SetResultPoseType({.EnableLocalization = true, .EnableStabilization = false});
        tracker->SetMinimumRequestInterval(options.interval);
        tracker->SetRequestTimeout(options.requestTimeout);
        tracker->LocalizationUpdateRaw.Add([this](const AR::VelaTrackerLocalizationResponse& raw) { OnRaw(raw); });
        tracker->LocalizationUpdate.Add([this](const AR::VelaTrackerLocalizationUpdate&) { OnPlaced(); });
        player->FilePath = std::filesystem::absolute(options.recording).string();
        player->SetEnabled(true);
        tracker->SetEnabled(true);
    }

    void Run() {
        Engine::FrameLoop::Step();
        bool loaded = false;
        player->StartCoroutine(player->PreLoadFrameMeta([&] { loaded = true; }));
        StepWhile([&] { return !loaded; }, 30.0);
        if (!loaded) throw CommandFailure(options.recording + ": cannot load the recording's index and sidecar");
        if (!player->Play()) throw CommandFailure(options.recording + ": the frame player cannot play the recording");
        length = player->Length();
        std::cerr << "localize: playing " << options.recording << " (" << player->FrameCount() << " frames, "
                  << length << " s)\n";
        const auto started = Clock::now();
        double shown = -1;
        const auto within = [&] {
            if (options.maxSeconds <= 0) return true;
            return std::chrono::duration<double>(Clock::now() - started).count() < options.maxSeconds;
        };
        StepWhile(
            [&] {
                if (std::floor(player->Time()) > shown) {
                    shown = std::floor(player->Time());
                    std::cerr << "localize: " << player->Time() << " / " << length << " s, " << answers.size()
                              << " answers\n";
                }
                return player->IsPlaying() && within();
            },
            length + 60.0);
        played = player->Time();
        if (player->IsPlaying()) player->Pause();
        // The answer to the last frame sent is still worth waiting for.
        StepWhile(
            [&] {
                AR::VelaTracker* native = tracker->NativeTracker();
                return native != nullptr && native->requestInFlight();
            },
            options.requestTimeout + 2.0);
        std::cerr << "localize: played " << played << " s, " << answers.size() << " answers\n";
    }

    std::string Summary() const {
        std::map<std::string, int> statuses;
        std::vector<double> responses;
        int found = 0;
        for (const Answer& answer : answers) {
            ++statuses[AR::ToString(answer.status)];
            if (answer.status == VelaTrackerLocalizationStatus::Found) ++found;
            if (answer.responseSeconds) responses.push_back(*answer.responseSeconds);
        }
        Engine::JsonWriter json;
        json.BeginObject();
        json.Key("kind").String("summary");
        json.Key("answers").Int(static_cast<std::int64_t>(answers.size()));
        json.Key("statuses").BeginObject();
        for (const auto& [status, count] : statuses) json.Key(status).Int(count);
        json.EndObject();
        json.Key("foundRatio").Double(answers.empty() ? 0.0 : static_cast<double>(found) / answers.size());
        json.Key("medianResponseSeconds");
        if (responses.empty()) {
            json.Null();
        } else {
            json.Double(Median(responses));
        }
        json.Key("recordingSeconds").Double(length);
        json.Key("playedSeconds").Double(played);
        json.Key("frames").Int(static_cast<std::int64_t>(player->FrameCount()));
        json.EndObject();
        return json.Take();
    }

    // The service never answered: every answer is a client-side failure. Its first message, or empty.
    std::optional<std::string> ServiceSilence() const {
        if (answers.empty()) return std::string("no localization answer arrived");
        for (const Answer& answer : answers) {
            if (!answer.noAnswer) return std::nullopt;
        }
        return answers.front().errorMessage.empty() ? std::string("no answer from the localization service")
                                                    : answers.front().errorMessage;
    }

private:
    struct Answer {
        VelaTrackerLocalizationStatus status;
        std::optional<double> responseSeconds;
        bool noAnswer = false;
        std::string errorMessage;
    };

    template <class Predicate> void StepWhile(Predicate keepGoing, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (keepGoing() && Clock::now() < end) Engine::FrameLoop::Step();
    }

    void OnRaw(const AR::VelaTrackerLocalizationResponse& raw) {
        const AR::VelaTrackerLocalizationResponseData& data = raw.data();
        Answer answer{data.status, std::nullopt, NoAnswerFromService(data),
                      data.errorMessage.OnSome() ? data.errorMessage.Value() : std::string()};
        if (data.serverResponseDuration.OnSome()) answer.responseSeconds = data.serverResponseDuration.Value();
        answers.push_back(answer);

        // The line is finished once the map is placed (OnPlaced): the block root's pose comes last.
        pending.emplace();
        Engine::JsonWriter& json = *pending;
        json.BeginObject();
        json.Key("kind").String("answer");
        json.Key("index").Int(static_cast<std::int64_t>(answers.size() - 1));
        json.Key("status").String(AR::ToString(data.status));
        if (data.frame) {
            json.Key("frameTimestamp").Double(data.frame->timestamp);
            json.Key("seconds").Double(data.frame->timestamp - startTimestamp);
        } else {
            json.Key("frameTimestamp").Null();
            json.Key("seconds").Null();
        }
        json.Key("serverResponseDuration");
        WriteSeconds(json, data.serverResponseDuration);
        json.Key("serverCalculationDuration");
        WriteSeconds(json, data.serverCalculationDuration);
        if (!answer.errorMessage.empty()) json.Key("errorMessage").String(answer.errorMessage);
        json.Key("blocks").BeginArray();
        for (const AR::VelaTrackerBlockInstance& instance : data.instances) {
            json.BeginObject().Key("id").String(instance.blockId()).Key("name").String(instance.name()).EndObject();
        }
        json.EndArray();
        if (!options.results.empty()) SaveRecord(raw);
    }

    // Raised after the tracker placed the map for the answer OnRaw saw.
    void OnPlaced() {
        if (!pending) return;
        const Engine::Transform* root = tracker->MapHolder()->BlockRoot()->transform();
        const glm::vec3 position = root->position();
        const glm::quat rotation = root->rotation();
        Engine::JsonWriter& json = *pending;
        json.Key("blockRoot").BeginObject();
        json.Key("position").BeginArray().Double(position.x).Double(position.y).Double(position.z).EndArray();
        json.Key("rotation").BeginArray();
        json.Double(rotation.x).Double(rotation.y).Double(rotation.z).Double(rotation.w);
        json.EndArray();
        json.EndObject();
        json.EndObject();
        std::cout << json.text() << std::endl;
        pending.reset();
    }

    void SaveRecord(const AR::VelaTrackerLocalizationResponse& raw) {
        try {
            Data::ResolveData record = Validation::ResolveDataFromResponse(raw);
            const Tessel::Optional<std::string> vio = player->RecordedVioDevice();
            record.device = Data::Device(vio.OnSome() ? vio.Value() : std::string());
            record.request = Data::RequestInfo::FromServiceConfig(tracker->ServiceConfig());
            const std::filesystem::path saved = record.Save(options.results);
            pending->Key("record").String(saved.string());
            const auto& frame = raw.data().frame;
            if (frame && frame->image && record.Name()) {
                const AR::ImageBuffer::Bytes jpeg = frame->image->Jpeg();
                Engine::Texture2D picture(1, 1);
                std::string error;
                if (jpeg && picture.LoadImage(*jpeg, &error)) {
                    const std::filesystem::path png = std::filesystem::path(options.results) / *record.Name();
                    Engine::WriteFileAtomically(png, picture.EncodeToPNG());
                    pending->Key("picture").String(png.string());
                } else {
                    std::cerr << "localize: the frame of answer " << answers.size() - 1
                              << " has no readable picture: " << error << "\n";
                }
            }
        } catch (const std::exception& error) {
            std::cerr << "localize: cannot save the record of answer " << answers.size() - 1 << ": " << error.what()
                      << "\n";
        }
    }

    const LocalizeOptions& options;
    AR::ARSession* session = nullptr;
    AR::VelaTrackerFrameFilter* tracker = nullptr;
    AR::FramePlayer* player = nullptr;
    std::vector<Answer> answers;
    std::optional<Engine::JsonWriter> pending;  // the answer line OnRaw began
    double startTimestamp = 0;
    double length = 0;
    double played = 0;
};

void RunLocalize(const LocalizeOptions& options) {
    const double startTimestamp = CheckRecording(options.recording);
    if (!options.results.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.results, error);
        if (error) throw CommandFailure("--results " + options.results + ": " + error.message());
    }
    ApplyNetworkFile(options.network);
    Engine::Reset();
    const CloudSession account = SignInFromStandardInput(options.user);
    std::cerr << "localize: signed in as " << options.user << "\n";
    const Service::CLSInfo service = FindLocalizationService(account, options.appId);
    if (service.ServerAddress.empty()) throw CommandFailure("service " + options.appId + " has no server address");
    std::cerr << "localize: service " << service.Name << " (" << service.AppID << ") at " << service.ServerAddress
              << "\n";
    const AR::VelaLocalizationServiceConfig config{service.ServerAddress, account.access.APIKey,
                                                   account.access.APISecret, service.AppID};

    Engine::Reset();
    Engine::FrameLoop::SetRealClock(true);
    Engine::FrameLoop::SetTargetFrameRate(60);
    std::optional<std::string> silence;
    {
        Replay replay(options, config, startTimestamp);
        replay.Run();
        std::cout << replay.Summary() << std::endl;
        silence = replay.ServiceSilence();
    }
    Engine::Reset();
    Engine::FrameLoop::SetRealClock(false);
    if (silence) throw CommandFailure("localization service " + options.appId + ": " + *silence);
}

}  // namespace

void AddLocalizeCommands(CLI::App& root) {
    auto options = std::make_shared<LocalizeOptions>();
    CLI::App* localize = root.add_subcommand(
        "localize", "Replay a recording through the Vela tracker against a localization service (password on "
                    "standard input)");
    localize->add_option("RECORDING", options->recording, "Frame-stream recording (.tfs, with its sidecar)")
        ->required();
    localize->add_option("--user", options->user, "User name")->required();
    localize->add_option("--app-id", options->appId, "App id of the localization service")->required();
    localize->add_option("--network", options->network, "Network settings file (JSON)")->check(CLI::ExistingFile);
    localize->add_option("--results", options->results, "Folder for the result records and frame pictures");
    localize->add_option("--max-seconds", options->maxSeconds, "Stop after this many seconds of playback")
        ->check(CLI::PositiveNumber);
    localize->add_option("--interval", options->interval, "Least seconds between two requests")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    localize->add_option("--request-timeout", options->requestTimeout, "Seconds to wait for an answer")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    localize->callback([options] { RunLocalize(*options); });
}

}  // namespace Tessel::Vela::Toolbox::App
