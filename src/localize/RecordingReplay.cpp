#include "localize/RecordingReplay.h"

#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameStreamSidecar.h"
#include "ar/session/ARSession.h"
#include "ar/tfs/TfsReader.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Toggle.h"
#include "localize/LocalizeToolbar.h"
#include "localize/Quantile.h"
#include "localize/UtilSession.h"
#include "mapscene/BlockHolder.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

namespace Tessel::Vela::Validation {

namespace {

using Clock = std::chrono::steady_clock;
using AR::VelaTrackerLocalizationStatus;

// A missing child and a child without the component raise the same error, so callers can use the
// result without a null check.
template <typename T> T* ChildComponent(Engine::GameObject* root, const char* name, const char* what) {
    Engine::GameObject* child = root->FindChild(name, true);
    T* component = child ? child->GetComponent<T>() : nullptr;
    if (!component) throw ReplayError(std::string(what) + ": no \"" + name + "\" child");
    return component;
}

// The frame loop's clock for a replay, the one it had before put back at the end. Either way a step
// moves the recording by 1/60 s; only the real clock also waits for it.
class ReplayClock {
public:
    static constexpr int StepsPerSecond = 60;

    explicit ReplayClock(bool realTime)
        : real(Engine::FrameLoop::realClock()),
          rate(Engine::FrameLoop::targetFrameRate()),
          maximumStep(Engine::FrameLoop::maximumStepSeconds()),
          step(Engine::FrameLoop::stepSeconds()) {
        Engine::FrameLoop::SetRealClock(realTime);
        Engine::FrameLoop::SetTargetFrameRate(StepsPerSecond);
        Engine::FrameLoop::SetMaximumStepSeconds(1.0 / StepsPerSecond);
        Engine::FrameLoop::SetStepSeconds(1.0 / StepsPerSecond);
    }
    ~ReplayClock() {
        Engine::FrameLoop::SetRealClock(real);
        Engine::FrameLoop::SetTargetFrameRate(rate);
        Engine::FrameLoop::SetMaximumStepSeconds(maximumStep);
        Engine::FrameLoop::SetStepSeconds(step);
    }
    ReplayClock(const ReplayClock&) = delete;
    ReplayClock& operator=(const ReplayClock&) = delete;

private:
    bool real;
    int rate;
    double maximumStep;
    double step;
};

// How long a replay that runs as fast as the answers come sleeps per step while it waits for one: short
// beside a response time, long enough not to spin a processor the service needs.
constexpr auto HeldStepSleep = std::chrono::microseconds(250);

}  // namespace

// An unreadable or empty recording and a damaged sidecar throw, while an absent sidecar is only
// reported in the result, since such a recording can still be played.
RecordingCheck RecordingReplay::CheckRecording(const std::filesystem::path& recording) {
    const std::string name = recording.string();
    std::size_t frames = 0;
    RecordingCheck check;
    try {
        const AR::Tfs::TfsReader reader(recording);
        frames = reader.frameCount();
        if (frames > 0) check.startTimestamp = reader.startTimestamp();
    } catch (const std::exception& error) {
        throw ReplayError(name + ": not a readable frame-stream recording: " + error.what());
    }
    if (frames == 0) throw ReplayError(name + ": the recording has no frames");
    const std::filesystem::path sidecar = AR::FrameStreamSidecar::PathFor(recording);
    // With an error code, a failed file-system query returns false instead of throwing, so it
    // counts as a missing sidecar.
    std::error_code ignored;
    if (!std::filesystem::exists(sidecar, ignored)) {
        check.missingSidecar = sidecar;
        return check;
    }
    try {
        // Loaded only to see whether it parses; the result is dropped.
        AR::FrameStreamSidecar::Load(sidecar);
    } catch (const std::exception& error) {
        throw ReplayError(sidecar.string() + ": not a readable sidecar: " + error.what());
    }
    return check;
}

// When a replay's last request started and how long its connection's handshake took before its bytes
// could leave (0 until its answer tells).
struct SlotHistory {
    std::optional<double> lastStart;
    double lastHandshake = 0;
    std::optional<double> lastAnswer;  // when the last request's answer reached the replay
};

namespace {

// Before each request (the tracker calls it once the frame is chosen): waits for the next slot of this
// replay, a slot at least after the last request's, so that the request starts in its own slot however
// late the playback reached the frame. The last request counts from when its bytes could leave: a new
// connection first spends its handshake (the answer's timings tell how long, and a replay holds for
// the answer before it chooses the next frame), and the service counts arrivals, not starts. The
// service's least gap per key also counts from the last answer: the service saw that request before it
// answered, so a request sent a gap after the answer arrives a gap after it however late either was
// handled on a busy machine.
void WaitForSlot(const RequestSlots& slots, SlotHistory& history) {
    double earliest = RequestSlots::Now();
    if (history.lastStart)
        earliest = std::max(earliest, *history.lastStart + history.lastHandshake + slots.SlotSeconds());
    if (history.lastAnswer) earliest = std::max(earliest, *history.lastAnswer + slots.MinimumGap());
    const double start = slots.NextStart(earliest);
    const double wait = start - RequestSlots::Now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    history.lastStart = start;
    history.lastHandshake = 0;
}

}  // namespace

RecordingReplay::RecordingReplay(ReplayOptions value)
    : options(std::move(value)), accuracy(GroundTruthTrack::Load(options.recording)) {
    if (!options.toolbarTemplate) throw ReplayError("the localize toolbar has no template");
    AR::ARSession* made = Util::CreateARSessionForFramePlayerValidation();
    session = made;
    Engine::GameObject* root = made->gameObject();
    tracker = ChildComponent<AR::VelaTrackerFrameFilter>(root, "VelaTrackerFrameFilter", "the validation session");
    player = ChildComponent<AR::FramePlayer>(root, "FramePlayer", "the validation session");
    tracker->SetServiceConfig(options.service);
    tracker->SetMinimumRequestInterval(options.interval);
    tracker->SetPaceByFrameTime(true);
    if (options.slots.Limited()) {
        // The tracker may outlive the replay (it lives in the session's scene), so the wait owns its state.
        slotHistory = std::make_shared<SlotHistory>();
        tracker->SetWaitToSend([slots = options.slots, history = slotHistory] { WaitForSlot(slots, *history); });
    }
    tracker->SetRequestTimeout(options.requestTimeout);
    tracker->SetSendImageTurned(options.sendImageTurned);
    tracker->LocalizationUpdateRaw.Add([this](const AR::VelaTrackerLocalizationResponse& raw) { OnRaw(raw); });
    tracker->LocalizationUpdate.Add([this](const AR::VelaTrackerLocalizationUpdate&) { OnPlaced(); });
    player->FilePath = std::filesystem::absolute(options.recording).string();
    player->AllowMissingSidecar = true;  // a recording recovered after a crash has none
    player->SetEnabled(true);
    tracker->SetEnabled(true);

    Engine::GameObject* canvas = options.toolbarTemplate.Instantiate();
    canvas->SetActive(true);
    LocalizeToolbar* made2 = canvas->AddComponent<LocalizeToolbar>();
    made2->ResultsFolder = options.resultsFolder;
    made2->LocalizationDomain = options.localizationDomain;
    made2->Setup(made);
    made2->RecordSaved.Add([this](const LocalizeToolbar::SavedRecord& saved) {
        if (!pending) return;
        pending->record = saved.record;
        pending->picture = saved.picture;
    });
    made2->PictureSaved.Add([this](const std::filesystem::path&, bool written) {
        if (!written) ++picturesNotWritten;
    });
    toolbar = made2;
}

void RecordingReplay::Progress(const std::string& line) const {
    if (options.progress) options.progress(line);
}

template <class Predicate> void RecordingReplay::StepWhile(Predicate keepGoing, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (keepGoing() && Clock::now() < end) StepHeld();
}

// One step while the recording waits (for an answer or a picture): the real clock paces itself; the
// simulated one sleeps instead of spinning.
void RecordingReplay::StepHeld() {
    if (!options.realTime) std::this_thread::sleep_for(HeldStepSleep);
    Engine::FrameLoop::Step();
}

void RecordingReplay::Run() {
    const ReplayClock clock(options.realTime);
    Engine::FrameLoop::Step();  // everything starts: the session, its player and the toolbar
    Engine::GameObject* controls = toolbar->gameObject();
    ChildComponent<Engine::Toggle>(controls, "StabilizerToggle", "the localize toolbar")->SetIsOn(false);
    ChildComponent<Engine::Toggle>(controls, "SaveToggle", "the localize toolbar")
        ->SetIsOn(!options.resultsFolder.empty());
    Engine::Toggle* resolve = ChildComponent<Engine::Toggle>(controls, "ResolveToggle", "the localize toolbar");
    resolve->SetIsOn(true);
    resolve->SetIsOn(false);  // resumes localization

    bool loaded = false;
    player->StartCoroutine(player->PreLoadFrameMeta([&] { loaded = true; }));
    StepWhile([&] { return !loaded; }, 30.0);
    if (!loaded) throw ReplayError(options.recording.string() + ": cannot load the recording's index and sidecar");
    if (!player->Play()) throw ReplayError(options.recording.string() + ": the frame player cannot play the recording");
    length = player->Length();
    Progress(fmt::format("playing {} ({} frames, {:.1f} s)", options.recording.string(), player->FrameCount(), length));
    PlayHeldForAnswers();
    played = player->Time();
    if (player->IsPlaying()) player->Pause();
    // The answer to the last frame sent is still worth waiting for, and so are its pictures.
    StepWhile(
        [&] {
            AR::VelaTracker* native = tracker ? tracker->NativeTracker() : nullptr;
            return native != nullptr && native->requestInFlight();
        },
        options.requestTimeout + 2.0);
    StepWhile([&] { return toolbar && toolbar->PendingPictures() > 0; }, 30.0);
    if (toolbar) picturesNotWritten += static_cast<std::size_t>(std::max(0, toolbar->PendingPictures()));
    Progress(fmt::format("played {:.1f} s, {} answers", played, answers.size()));
}

// Plays to the end or to maxSeconds of the recording, holding the playback while a request is in
// flight (requests wait for their slot in WaitForSlot). Every hold ends with an answer or the request
// time-out, so the loop always moves on.
void RecordingReplay::PlayHeldForAnswers() {
    const double end = options.maxSeconds > 0 ? std::min<double>(options.maxSeconds, length) : length;
    bool held = false;
    double shown = -1;
    while (player->IsPlaying() || held) {
        const AR::VelaTracker* native = tracker ? tracker->NativeTracker() : nullptr;
        const bool awaiting = native != nullptr && native->requestInFlight();
        if (awaiting && player->IsPlaying()) {
            player->Pause();
            held = true;
        } else if (!awaiting && held) {
            held = false;
            if (player->Time() >= length || !player->Play()) break;
        }
        if (std::floor(player->Time()) > shown) {
            shown = std::floor(player->Time());
            Progress(fmt::format("{:.1f} / {:.1f} s, {} answers", player->Time(), length, answers.size()));
        }
        if (options.maxSeconds > 0 && player->Time() >= end) break;
        if (held) {
            StepHeld();
        } else {
            Engine::FrameLoop::Step();
        }
    }
}

void RecordingReplay::OnRaw(const AR::VelaTrackerLocalizationResponse& raw) {
    const AR::VelaTrackerLocalizationResponseData& data = raw.data();
    ReplayAnswer answer;
    answer.index = answers.size();
    answer.status = data.status;
    if (data.frame) answer.frameTimestamp = Tessel::Optional<double>::CreateSome(data.frame->timestamp);
    answer.serverResponseDuration = data.serverResponseDuration;
    answer.serverCalculationDuration = data.serverCalculationDuration;
    answer.exchange = data.exchangeTimings;
    if (slotHistory && data.exchangeTimings) {
        const Engine::HttpTimings& parts = *data.exchangeTimings;
        slotHistory->lastHandshake = std::max({parts.nameLookup, parts.connect, parts.tls});
    }
    if (slotHistory) slotHistory->lastAnswer = RequestSlots::Now();
    answer.errorMessage = data.errorMessage.OnSome() ? data.errorMessage.Value() : std::string();
    answer.noAnswer =
        data.serverResponseDuration.OnNone() && (data.status == VelaTrackerLocalizationStatus::UnknownError ||
                                                 data.status == VelaTrackerLocalizationStatus::RequestTimeout);
    for (const AR::VelaTrackerBlockInstance& instance : data.instances) {
        answer.blocks.push_back({instance.blockId(), instance.name()});
    }
    pendingTrackingPose.reset();
    if (data.frame && data.frame->hasSpatialInformation) pendingTrackingPose = data.frame->cameraPose;
    answers.push_back(answer);
    pending = std::move(answer);
}

// Raised after the tracker placed the map for the answer OnRaw saw.
void RecordingReplay::OnPlaced() {
    if (!pending) return;
    const Engine::Transform* root = tracker->MapHolder()->BlockRoot()->transform();
    pending->blockRoot = {root->position(), root->rotation()};
    if (pending->status == VelaTrackerLocalizationStatus::Found && pending->frameTimestamp.OnSome()) {
        pending->poseError = accuracy.Record(pending->frameTimestamp.Value(), pending->blockRoot);
    }
    if (pending->status == VelaTrackerLocalizationStatus::Found && pendingTrackingPose) {
        pending->cameraInBlock = pending->blockRoot.Inverse() * *pendingTrackingPose;
    }
    if (accuracy.Truth() && pending->frameTimestamp.OnSome()) {
        if (const auto truth = accuracy.Truth()->FrameAt(pending->frameTimestamp.Value())) {
            pending->trueCameraInBlock = truth->mapPose;
        }
    }
    if (!options.resultsFolder.empty() && !pending->record) ++recordsNotWritten;
    answers[pending->index] = *pending;
    if (options.onAnswer) options.onAnswer(*pending);
    pending.reset();
}

ReplaySummary RecordingReplay::Summary() const {
    ReplaySummary summary;
    std::vector<double> responses;
    int found = 0;
    for (const ReplayAnswer& answer : answers) {
        ++summary.statuses[std::string(AR::ToString(answer.status))];
        if (answer.status == VelaTrackerLocalizationStatus::Found) ++found;
        if (IsError(answer.status)) ++summary.answersInError;
        if (IsRefusedForPace(answer.status)) ++summary.refusedForPace;
        if (answer.serverResponseDuration.OnSome()) responses.push_back(answer.serverResponseDuration.Value());
    }
    summary.answers = answers.size();
    summary.foundRatio = answers.empty() ? 0.0 : static_cast<double>(found) / answers.size();
    if (!responses.empty()) summary.medianResponseSeconds = Median(responses);
    summary.recordingSeconds = length;
    summary.playedSeconds = played;
    summary.frames = player ? player->FrameCount() : 0;
    summary.recordsNotWritten = recordsNotWritten;
    summary.picturesNotWritten = picturesNotWritten;
    if (tracker) {
        summary.answersNotHandled = tracker->handlerFailures();
        summary.firstNotHandled = tracker->firstHandlerFailure();
    }
    summary.groundTruth = accuracy.HasGroundTruth();
    summary.positionError = accuracy.Position();
    summary.rotationError = accuracy.Rotation();
    return summary;
}

// One real reply is enough to return nothing, even if that reply was an error. When all answers
// are silent, the first one's message stands for the rest.
std::optional<std::string> RecordingReplay::ServiceSilence() const {
    if (answers.empty()) return std::string("no localization answer arrived");
    for (const ReplayAnswer& answer : answers) {
        if (!answer.noAnswer) return std::nullopt;
    }
    return answers.front().errorMessage.empty() ? std::string("no answer from the localization service")
                                                : answers.front().errorMessage;
}

bool RecordingReplay::IsRefusedForPace(VelaTrackerLocalizationStatus status) {
    return status == VelaTrackerLocalizationStatus::QpsLimitExceeded ||
           status == VelaTrackerLocalizationStatus::RequestIntervalTooLow;
}

// Only these two statuses count as errors; an answer that did not locate the device is still a
// valid result.
bool RecordingReplay::IsError(VelaTrackerLocalizationStatus status) {
    return status == VelaTrackerLocalizationStatus::UnknownError ||
           status == VelaTrackerLocalizationStatus::RequestTimeout;
}

std::optional<std::string> RecordingReplay::Shortfall() const {
    if (answers.empty()) return std::string("no localization answer arrived");
    const ReplaySummary summary = Summary();
    std::vector<std::string> parts;
    if (summary.answersInError > 0) {
        std::string byStatus;
        for (const auto& [status, count] : summary.statuses) {
            const auto value = AR::ParseVelaTrackerLocalizationStatus(status);
            if (!value || !IsError(*value)) continue;
            byStatus += (byStatus.empty() ? "" : ", ") + status + " " + std::to_string(count);
        }
        // The service's own word on the first of them names the cause (a refused field, say).
        for (const ReplayAnswer& answer : answers) {
            if (!IsError(answer.status) || answer.errorMessage.empty()) continue;
            byStatus += "; the first: " + answer.errorMessage;
            break;
        }
        parts.push_back(
            fmt::format("{} of {} answers in error ({})", summary.answersInError, summary.answers, byStatus));
    }
    const auto notWritten = [&](std::size_t count, const char* one, const char* many) {
        if (count > 0) parts.push_back(fmt::format("{} {} not written", count, count == 1 ? one : many));
    };
    if (summary.answersNotHandled > 0) {
        parts.push_back(fmt::format("{} {} could not be handled (the first: {})", summary.answersNotHandled,
                                    summary.answersNotHandled == 1 ? "answer" : "answers", summary.firstNotHandled));
    }
    notWritten(summary.recordsNotWritten, "record", "records");
    notWritten(summary.picturesNotWritten, "picture", "pictures");
    if (parts.empty()) return std::nullopt;
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

}  // namespace Tessel::Vela::Validation
