// ResolveDataPlayer: loads saved localization results next to a played frame stream, so that the
// playback shows what the service answered at recording time. Given a configuration (folders of saved
// results, the pose stabilizer during playback, block id overrides) it prepares the playback
// session's Vela tracker and reads every "*.png.json" record directly in those folders on a
// ThreadWorker of its own, while the main thread only polls one truth value per frame:
//   - a record without frameInput gets an empty one; a frame timestamp of exactly 0 is taken from the
//     file name ("1234.567.png.json" gives 1234.567) or the file is skipped with the logged error
//     "fail to get timestamp from <path>";
//   - a record whose file name is a file stamp ("2024-05-01_14-03-07.123.png.json") takes that time as
//     its Time, the local time it was answered at during the recording;
//   - with overrides, each block instance whose blockId equals an override's id (the first such)
//     takes its runtimeID;
//   - a folder that cannot be listed and a file that cannot be read or decoded are logged and skipped;
//   - after a whole load the records are sorted by frame timestamp; Stop() ends a load at the next file
//     (the records read so far stay unsorted) and loadCallback still comes once the task ended, unless
//     the stop came before the routine's first step.
//
//   ResolveDataPlayer player;
//   player.Start(session, config, toolbar, [&] { ready = true; }, [&](double t, const Data::ResolveData* r) {...});
//   ...each played frame: player.Deliver(frame);   // the tracker places the map from a saved Found answer;
//                                                  // resolveUpdate with its record or nullptr
//
// Ownership: a plain object, owned by the playback toolbar (one per result folder slot); the loading
// routine runs on the runner component given to Start, which must not outlive the player. Thread
// affinity: main thread; the load task on the player's worker shares only the stop and finished marks.
#pragma once

#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "localize/data/ResolveData.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::AR {
class ARSession;
struct InputFrameData;
class ThreadWorker;
class VelaTrackerFrameFilter;
}  // namespace Tessel::AR

namespace Tessel::Engine {
class Component;
}

namespace Tessel::MapScene {
class BlockHolder;
}

namespace Tessel::Vela::Validation {

class ResolveDataPlayer {
public:
    struct Config {
        struct Overrides {
            struct Block {
                std::string id;         // a block identifier as saved
                std::string runtimeID;  // the identifier to use instead

                template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
                    visit("id", self.id);
                    visit("runtimeID", self.runtimeID);
                }
                bool operator==(const Block&) const = default;
            };
            std::vector<Block> blocks;

            template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
                visit("blocks", self.blocks);
            }
            bool operator==(const Overrides&) const = default;
        };

        std::vector<std::optional<std::string>> folders;  // null and empty entries are ignored
        bool stabilizer = false;
        std::optional<Overrides> overrides;

        template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
            visit("folders", self.folders);
            visit("stabilizer", self.stabilizer);
            visit("overrides", self.overrides);
        }
        bool operator==(const Config&) const = default;

        // Decodes a configuration file's text by the record reading rules. Throws Data::RecordJsonError.
        static Config FromText(std::string_view text);
    };

    using LoadCallback = std::function<void()>;
    // A played frame's timestamp and its loaded record (nullptr when none was saved for it).
    using ResolveUpdate = std::function<void(double frameTimestamp, const Data::ResolveData* record)>;

    ResolveDataPlayer();
    ~ResolveDataPlayer();
    ResolveDataPlayer(const ResolveDataPlayer&) = delete;
    ResolveDataPlayer& operator=(const ResolveDataPlayer&) = delete;

    // Resets the session's tracker, sets its stabilizer from the configuration (localization kept) and
    // starts loading on `runner`.
    void Start(AR::ARSession* session, Config config, Engine::Component* runner, LoadCallback loadCallback,
               ResolveUpdate resolveUpdate = {});
    // Ends loading at the next file.
    void Stop();
    // Resets the tracker, when one is known.
    void Restart();

    // Rewrites the block ids of one response by the configuration's overrides.
    void OverrideResult(Data::LocalizationResponse& response) const;

    // The loaded records: sorted by frame timestamp after a whole load. Empty while loading.
    const std::vector<Data::ResolveData>& Records() const { return records; }
    bool loaded() const { return isLoaded; }
    // True from Start until the load routine ended (loaded, stopped, or its runner gone): the positive
    // signal that nothing more will come of this load.
    bool loading() const { return loadRoutine.IsRunning(); }
    // What the load left out ("<path>: <why>": a folder that cannot be listed, a file that cannot be
    // read, is no record or cannot be replayed), in the order met. Empty while loading.
    const std::vector<std::string>& Refused() const { return refusedRecords; }
    // Calls resolveUpdate with the record saved for the frame at `frameTimestamp` (within 1 ms), or
    // with nullptr when there is none.
    void Deliver(double frameTimestamp) const;
    // The same for a played frame; its saved answer also goes to the tracker in place of the
    // service's (VelaTrackerFrameFilter::ReplaySavedAnswer), so a Found one places the map on the
    // frame's camera pose.
    void Deliver(const std::shared_ptr<const AR::InputFrameData>& frame) const;

    // The timestamp a record file's name stands for: the name without ".png.json" as a decimal number.
    static std::optional<double> TimestampFromFileName(const std::string& fileName);

    const Config& config() const { return configuration; }

private:
    struct LoadRun;

    Engine::Routine LoadData(LoadCallback loadCallback);
    std::shared_ptr<LoadRun> QueueLoad(AR::ThreadWorker& worker) const;
    static void LoadTask(LoadRun& run, const Config& config);
    const Data::ResolveData* SavedFor(double frameTimestamp) const;

    std::shared_ptr<std::atomic<bool>> stopped;
    Config configuration;
    Engine::Ref<AR::ARSession> session;
    Engine::Ref<MapScene::BlockHolder> mapHolder;
    Engine::Ref<AR::VelaTrackerFrameFilter> velaTracker;
    ResolveUpdate resolveUpdate;
    std::vector<Data::ResolveData> records;
    std::vector<std::string> refusedRecords;
    bool isLoaded = false;
    Engine::RoutineHandle loadRoutine;
};

}  // namespace Tessel::Vela::Validation
