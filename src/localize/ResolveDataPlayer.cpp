#include "localize/ResolveDataPlayer.h"

#include "ar/frames/InputFrameData.h"
#include "ar/session/ARSession.h"
#include "ar/tracker/Matrix44F.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "ar/tracker/VelaTrackerLocalizationResponse.h"
#include "base/AtomicFile.h"
#include "base/Log.h"
#include "base/ThreadWorker.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "mapscene/BlockHolder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace Tessel::Vela::Validation {

namespace {

constexpr std::string_view RecordSuffix = ".png.json";
// Seconds allowed on either side of a frame's time: a frame at 12.5 matches records from about
// 12.499 to 12.501.
constexpr double DeliveryTolerance = 0.001;

void ApplyOverrides(const ResolveDataPlayer::Config& config, Data::LocalizationResponse& response) {
    if (!config.overrides || config.overrides->blocks.empty()) return;
    for (Data::BlockInstance& instance : response.instances) {
        for (const auto& entry : config.overrides->blocks) {
            if (entry.id == instance.blockId) {
                instance.blockId = entry.runtimeID;
                // Stopping at the first match keeps overrides from chaining: with a to b and b to
                // c listed, a saved a becomes b, not c.
                break;
            }
        }
    }
}

// Why a record cannot be replayed — a frame time or a block pose that is not a finite number (a
// record may hold "NaN"): it would break the order of the records or place a map at infinity.
std::optional<std::string> ReplayProblem(const Data::ResolveData& record) {
    if (!std::isfinite(record.frameInput->timestamp)) return std::string("its frame timestamp is not a finite number");
    if (!record.response) return std::nullopt;
    for (const Data::BlockInstance& instance : record.response->instances) {
        for (const float value : instance.pose) {
            if (!std::isfinite(value)) return "the pose of block " + instance.blockId + " is not a finite number";
        }
        if (!AR::IsRigidTransform(instance.pose)) {
            return "the pose of block " + instance.blockId + " is not a rotation and a translation";
        }
    }
    return std::nullopt;
}

}  // namespace

// Sets the stop mark when a load routine's frame goes, so its task ends before its worker is joined.
struct StopOnExit {
    std::shared_ptr<std::atomic<bool>> flag;
    ~StopOnExit() { *flag = true; }
};

// One load: what the worker fills and the routine reads once `finished` is set.
struct ResolveDataPlayer::LoadRun {
    std::shared_ptr<std::atomic<bool>> stopped;
    std::vector<Data::ResolveData> records;
    std::vector<std::string> refused;  // "<path>: <why>" of what could not be loaded
    // Set last by the worker. This atomic store is what makes the plain records vector readable on
    // the main thread, so records must not be touched there until it reads true.
    std::atomic<bool> finished{false};
};

ResolveDataPlayer::Config ResolveDataPlayer::Config::FromText(std::string_view text) {
    return Data::FromRecordJson<Config>(text);
}

ResolveDataPlayer::ResolveDataPlayer() : stopped(std::make_shared<std::atomic<bool>>(false)) {}

// A running load ends at its next file; the routine (owned by the runner) then lets its worker go.
ResolveDataPlayer::~ResolveDataPlayer() { *stopped = true; }

void ResolveDataPlayer::Start(AR::ARSession* playbackSession, Config config, Engine::Component* runner,
                              LoadCallback loadCallback, ResolveUpdate update) {
    configuration = std::move(config);
    resolveUpdate = std::move(update);
    velaTracker = playbackSession
                      ? playbackSession->gameObject()->GetComponentInChildren<AR::VelaTrackerFrameFilter>(true)
                      : nullptr;
    if (velaTracker) {
        velaTracker->ResetTracker();
        velaTracker->SetResultPoseType({.EnableLocalization = velaTracker->ResultPoseType().EnableLocalization,
                                        .EnableStabilization = configuration.stabilizer});
    }
    session = playbackSession;
    mapHolder = velaTracker ? velaTracker->MapHolder() : nullptr;
    if (!runner) throw std::logic_error("ResolveDataPlayer::Start: no component to run the load on");
    loadRoutine = runner->StartCoroutine(LoadData(std::move(loadCallback)));
}

void ResolveDataPlayer::Stop() { *stopped = true; }

void ResolveDataPlayer::Restart() {
    // The loaded records are kept, so playback can begin again without reading the folders a
    // second time.
    if (velaTracker) velaTracker->ResetTracker();
}

void ResolveDataPlayer::OverrideResult(Data::LocalizationResponse& response) const {
    ApplyOverrides(configuration, response);
}

// The whole stem must be a number: 12a.png.json stops at the a and gives nothing. from_chars
// ignores the locale, so the decimal separator is always a point. It also accepts inf and nan,
// which ReplayProblem turns away later.
std::optional<double> ResolveDataPlayer::TimestampFromFileName(const std::string& fileName) {
    if (!fileName.ends_with(RecordSuffix)) return std::nullopt;
    const std::string_view stem(fileName.data(), fileName.size() - RecordSuffix.size());
    double value = 0;
    const auto [end, error] = std::from_chars(stem.data(), stem.data() + stem.size(), value);
    if (error != std::errc() || end != stem.data() + stem.size() || stem.empty()) return std::nullopt;
    return value;
}

void ResolveDataPlayer::LoadTask(LoadRun& run, const Config& config) {
    for (const std::optional<std::string>& folder : config.folders) {
        if (!folder || folder->empty()) continue;
        std::error_code listing;
        std::filesystem::directory_iterator entries(*folder, listing);
        if (listing) {
            Engine::Log::Error("cannot list the results folder {}: {}", *folder, listing.message());
            run.refused.push_back(*folder + ": the folder cannot be listed: " + listing.message());
            continue;
        }
        for (const std::filesystem::directory_entry& entry : entries) {
            if (*run.stopped) return;
            const std::string fileName = entry.path().filename().string();
            if (!fileName.ends_with(RecordSuffix) || fileName.size() == RecordSuffix.size()) continue;
            std::string reason;
            const std::optional<std::string> text = Engine::ReadFile(entry.path(), &reason);
            if (!text) {
                Engine::Log::Error("cannot read {}: {}", entry.path().string(), reason);
                run.refused.push_back(entry.path().string() + ": cannot be read: " + reason);
                continue;
            }
            Data::ResolveData record;
            try {
                record = Data::FromRecordJson<Data::ResolveData>(*text);
            } catch (const std::exception& error) {
                Engine::Log::Error("{} is not a result record: {}", entry.path().string(), error.what());
                run.refused.push_back(entry.path().string() + ": not a result record");
                continue;
            }
            if (!record.frameInput) record.frameInput.emplace();
            if (record.frameInput->timestamp == 0) {
                const std::optional<double> stamp = TimestampFromFileName(fileName);
                if (!stamp) {
                    Engine::Log::Error("fail to get timestamp from {}", entry.path().string());
                    run.refused.push_back(entry.path().string() + ": no frame timestamp");
                    continue;
                }
                record.frameInput->timestamp = *stamp;
            }
            if (const std::optional<std::string> problem = ReplayProblem(record)) {
                Engine::Log::Warning("{} is skipped: {}", entry.path().string(), *problem);
                run.refused.push_back(entry.path().string() + ": " + *problem);
                continue;
            }
            if (config.overrides && record.response) ApplyOverrides(config, *record.response);
            // The answer panel shows the time the answer was made during the recording.
            const std::string_view stem(fileName.data(), fileName.size() - RecordSuffix.size());
            if (const std::optional<Data::LocalTime> madeAt = Data::ParseFileStamp(stem)) record.SetTime(*madeAt);
            run.records.push_back(std::move(record));
        }
    }
    std::stable_sort(run.records.begin(), run.records.end(),
                     [](const Data::ResolveData& a, const Data::ResolveData& b) {
                         return a.frameInput->timestamp < b.frameInput->timestamp;
                     });
}

// The worker's task is made outside the routine: GCC 12 mixes up captures of a coroutine's locals.
std::shared_ptr<ResolveDataPlayer::LoadRun> ResolveDataPlayer::QueueLoad(AR::ThreadWorker& worker) const {
    auto run = std::make_shared<LoadRun>();
    run->stopped = stopped;
    // The task holds its own share of the run and a copy of the configuration, so neither depends
    // on the player or the routine's frame while it works.
    worker.Run([run, config = configuration] {
        LoadTask(*run, config);
        run->finished = true;
    });
    return run;
}

Engine::Routine ResolveDataPlayer::LoadData(LoadCallback loadCallback) {
    records.clear();
    refusedRecords.clear();
    isLoaded = false;
    if (*stopped) co_return;
    auto worker = std::make_unique<AR::ThreadWorker>();
    const std::shared_ptr<LoadRun> run = QueueLoad(*worker);
    // Should the runner go away mid-load, the task stops at its next file before the worker is joined.
    const StopOnExit stopOnExit{stopped};
    while (!run->finished.load()) co_await Engine::NextFrame{};
    worker->Dispose();
    records = std::move(run->records);
    refusedRecords = std::move(run->refused);
    isLoaded = true;
    if (loadCallback) loadCallback();
}

// Returns the earliest record in the window, not the nearest: for a frame at 12.5 with records at
// 12.498, 12.4995 and 12.5004, the search starts at 12.499 and yields 12.4995. The pointer leads
// into the records vector and is good only until the next load clears it.
const Data::ResolveData* ResolveDataPlayer::SavedFor(double frameTimestamp) const {
    const auto at = std::lower_bound(
        records.begin(), records.end(), frameTimestamp - DeliveryTolerance,
        [](const Data::ResolveData& record, double value) { return record.frameInput->timestamp < value; });
    const bool found = at != records.end() && at->frameInput->timestamp <= frameTimestamp + DeliveryTolerance;
    return found ? &*at : nullptr;
}

void ResolveDataPlayer::Deliver(double frameTimestamp) const {
    if (resolveUpdate) resolveUpdate(frameTimestamp, SavedFor(frameTimestamp));
}

void ResolveDataPlayer::Deliver(const std::shared_ptr<const AR::InputFrameData>& frame) const {
    if (!frame) return;
    const Data::ResolveData* record = SavedFor(frame->timestamp);
    if (record && record->response) {
        // Without a tracker the answer is not rebuilt, but the callback below still gets the
        // record.
        if (AR::VelaTrackerFrameFilter* tracker = velaTracker.Get()) {
            auto answer = std::make_shared<AR::VelaTrackerLocalizationResponseData>();
            // The answer is built around the frame just played, not the saved frame input, and
            // block poses are passed on without reordering their elements.
            answer->frame = frame;
            answer->status = record->response->status;
            for (const Data::BlockInstance& block : record->response->instances) {
                answer->instances.emplace_back(block.blockId, block.name, AR::Matrix44F{block.pose});
            }
            answer->serverResponseDuration = record->response->serverResponseDuration;
            answer->serverCalculationDuration = record->response->serverCalculationDuration;
            answer->errorMessage = record->response->errorMessage;
            answer->extraInfo = record->response->extraInfo;
            tracker->ReplaySavedAnswer(AR::VelaTrackerLocalizationResponse(std::move(answer)));
        }
    }
    // Comes after the tracker was handed the answer, and also when the record has no response or
    // no record was found.
    if (resolveUpdate) resolveUpdate(frame->timestamp, record);
}

}  // namespace Tessel::Vela::Validation
