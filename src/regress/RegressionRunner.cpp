#include "regress/RegressionRunner.h"

#include "ar/frames/JpegCodec.h"
#include "ar/tfs/TfsReader.h"
#include "localize/Quantile.h"
#include "localize/RequestSlots.h"
#include "regress/RecordingWalk.h"
#include "regress/RegressionGates.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace Tessel::Vela::Regress {

namespace {

// A missing member, a null and a value of another type all come out as no value, so a figure the
// replay did not print stays empty rather than 0.
std::optional<double> NumberOrNull(simdjson::dom::object o, const char* key) {
    double value = 0;
    if (o[key].get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

std::optional<double> Nested(simdjson::dom::object o, const char* outer, const char* inner) {
    simdjson::dom::object child;
    if (o[outer].get(child) != simdjson::SUCCESS) return std::nullopt;
    return NumberOrNull(child, inner);
}

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. The two
// bytes of "Ma" give 0x4D6100, whose first digits are 19, 22 and 4, so the result is "TWE=".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (static_cast<std::uint32_t>(bytes[i]) << 16) |
                                (i + 1 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0u) |
                                (i + 2 < bytes.size() ? static_cast<std::uint32_t>(bytes[i + 2]) : 0u);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// The sent frame of an answer, shrunk to at most 200 pixels across (box filter), as a JPEG.
std::optional<std::string> ThumbnailOf(const AR::Tfs::TfsReader& reader, double seconds) {
    try {
        const AR::Tfs::FrameRecord frame = reader.ReadFrame(reader.FrameAtTime(seconds + 1e-6));
        if (!frame.imageBytes) return std::nullopt;
        AR::JpegSize size;
        const std::vector<std::uint8_t> rgb = AR::JpegCodec::DecodeRgb(*frame.imageBytes, size);
        // Rounds up: a width of 1920 gives 2119 / 200 = 10 and a thumbnail 192 wide, and 201 gives
        // 2 and 100. The height shares the step to keep the proportions. Columns and rows left
        // over from the division are dropped.
        const int step = std::max(1, (size.width + 199) / 200);  // at most 200 pixels across
        const int width = size.width / step, height = size.height / step;
        std::vector<std::uint8_t> small(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < step; ++dy)
                        for (int dx = 0; dx < step; ++dx)
                            sum += rgb[(static_cast<std::size_t>(y * step + dy) * static_cast<std::size_t>(size.width) +
                                        static_cast<std::size_t>(x * step + dx)) *
                                           3 +
                                       static_cast<std::size_t>(c)];
                    small[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                              3 +
                          static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(sum / (step * step));
                }
            }
        }
        return Base64(AR::JpegCodec::EncodeRgb(small, width, height, 75));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The worst answers: the Found ones with the largest position error, then those the service examined
// and did not find (unless the recording is expected to be NotFound: then those are right); at most
// three.
void AddThumbnails(RecordingResult& result) {
    std::vector<const AnswerPoint*> worst;
    for (const AnswerPoint& point : result.answers) {
        if (point.positionCm) worst.push_back(&point);
    }
    std::sort(worst.begin(), worst.end(),
              [](const AnswerPoint* a, const AnswerPoint* b) { return *a->positionCm > *b->positionCm; });
    for (const AnswerPoint& point : result.answers) {
        if (point.status == "NotFound" && result.expectation.found) worst.push_back(&point);
    }
    if (worst.empty()) return;
    try {
        const AR::Tfs::TfsReader reader(result.path);
        for (const AnswerPoint* point : worst) {
            if (result.thumbnails.size() == 3) break;
            const std::optional<std::string> jpeg = ThumbnailOf(reader, point->seconds);
            if (!jpeg) continue;
            char reason[64];
            if (point->positionCm) {
                std::snprintf(reason, sizeof reason, "position error %.2f cm", *point->positionCm);
            } else {
                std::snprintf(reason, sizeof reason, "%s", point->status.c_str());
            }
            result.thumbnails.push_back({point->index, *jpeg, reason});
        }
    } catch (const std::exception&) {
        // No thumbnails for a recording that does not read; its replay says why.
    }
}

Spread SpreadOf(simdjson::dom::object summary, const char* key) {
    simdjson::dom::object pose, spread;
    if (summary["poseError"].get(pose) != simdjson::SUCCESS || pose[key].get(spread) != simdjson::SUCCESS) return {};
    return {NumberOrNull(spread, "median"), NumberOrNull(spread, "p90"), NumberOrNull(spread, "max")};
}

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace

std::optional<Shard> Shard::Parse(std::string_view text) {
    const std::optional<Validation::RequestShare> share = Validation::RequestShare::Parse(text);
    if (!share) return std::nullopt;
    return Shard{share->index, share->count};
}

std::vector<std::filesystem::path> ExpandRecordings(const std::vector<std::string>& inputs) {
    // The set drops a path given twice and sorts the rest, as a directory lists its entries in no
    // fixed order. Separate shard runs need the same order for their shares to fit together.
    std::set<std::filesystem::path> found;
    for (const std::string& input : inputs) {
        const std::filesystem::path path(input);
        if (std::filesystem::is_regular_file(path)) {
            found.insert(path);
        } else if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file() && entry.path().extension() == ".tfs") found.insert(entry.path());
            }
        } else {
            throw std::runtime_error(input + ": no such recording or folder");
        }
    }
    return {found.begin(), found.end()};
}

std::vector<std::filesystem::path> SelectShard(const std::vector<std::filesystem::path>& sorted, const Shard& shard) {
    std::vector<std::filesystem::path> mine;
    // With seven recordings, shard 2/3 starts at position 1 and steps by 3, so it gets positions 1
    // and 4; the three shards together take each recording once. A shard that starts past the end
    // gets nothing.
    for (std::size_t i = static_cast<std::size_t>(shard.index - 1); i < sorted.size();
         i += static_cast<std::size_t>(shard.count)) {
        mine.push_back(sorted[i]);
    }
    return mine;
}

RecordingResult ReadReplay(const std::filesystem::path& recording, const ProcessResult& replay) {
    RecordingResult result;
    result.name = recording.filename().string();
    result.path = recording.string();
    result.exitStatus = replay.exitStatus;
    std::vector<double> latencies;
    simdjson::dom::parser parser;
    std::istringstream lines(replay.out);
    std::string line;
    bool summarized = false;
    while (std::getline(lines, line)) {
        simdjson::dom::object o;
        if (line.empty() || parser.parse(line).get(o) != simdjson::SUCCESS) continue;
        std::string_view kind;
        if (o["kind"].get(kind) != simdjson::SUCCESS) continue;
        if (kind == "answer") {
            AnswerPoint point;
            std::string_view status;
            if (o["status"].get(status) != simdjson::SUCCESS) continue;
            point.index = result.answers.size();
            point.status = std::string(status);
            point.seconds = NumberOrNull(o, "seconds").value_or(0);
            point.frameTimestamp = NumberOrNull(o, "frameTimestamp").value_or(0);
            point.responseSeconds = NumberOrNull(o, "serverResponseDuration");
            point.positionCm = Nested(o, "poseError", "positionCm");
            point.rotationDegrees = Nested(o, "poseError", "rotationDegrees");
            simdjson::dom::array blocks;
            std::string_view blockId;
            if (!o["blocks"].get(blocks) && blocks.size() > 0 && !blocks.at(0)["id"].get(blockId)) {
                point.blockId = std::string(blockId);
            }
            if (IsRefusedForPace(point.status)) ++result.refusedForPace;
            if (IsExamined(point.status)) {
                ++result.examined;
                if (point.status == "Found") ++result.found;
                if (point.responseSeconds) latencies.push_back(*point.responseSeconds);
            }
            result.answers.push_back(point);
        } else if (kind == "summary") {
            summarized = true;
            simdjson::dom::object pose;
            result.groundTruth = o["poseError"].get(pose) == simdjson::SUCCESS;
            result.positionCm = SpreadOf(o, "positionCm");
            result.rotationDegrees = SpreadOf(o, "rotationDegrees");
        }
    }
    result.foundRatio =
        result.examined == 0 ? 0.0 : static_cast<double>(result.found) / static_cast<double>(result.examined);
    if (!latencies.empty()) result.medianLatencySeconds = Validation::Median(latencies);
    if (result.exitStatus != 0 || !summarized) {
        if (result.exitStatus == 0) result.exitStatus = 1;
        std::string error = replay.err;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        const std::size_t last = error.rfind('\n');
        result.error = last == std::string::npos ? error : error.substr(last + 1);
        if (result.error.empty()) result.error = "the replay printed no summary";
    }
    return result;
}

Report RunRegression(const std::vector<std::filesystem::path>& recordings, const RunSettings& settings) {
    Report report;
    report.created = UtcNow();
    report.appId = settings.appId;
    report.serviceName = settings.serviceName;
    report.clientVersion = settings.clientVersion;
    report.shard = settings.sharded ? settings.shard.Text() : std::string();
    report.clientFault = settings.clientFault;
    report.gates = settings.gates;
    if (settings.baseline) report.baseline = settings.baselinePath;
    report.recordings.resize(recordings.size());

    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::size_t done = 0;
    const int jobs = std::max(1, std::min<int>(settings.jobs, static_cast<int>(recordings.size())));
    const auto work = [&](int job) {
        const std::string share = std::to_string(job) + "/" + std::to_string(jobs);
        for (std::size_t i = next++; i < recordings.size(); i = next++) {
            std::vector<std::string> arguments{settings.toolbox.string(),
                                               "localize",
                                               recordings[i].string(),
                                               "--user",
                                               settings.user,
                                               "--app-id",
                                               settings.appId,
                                               "--interval",
                                               std::to_string(settings.interval),
                                               "--rate-share",
                                               share,
                                               "--min-request-gap",
                                               std::to_string(settings.minRequestGap)};
            if (settings.realTime) arguments.push_back("--real-time");
            if (!settings.network.empty()) arguments.insert(arguments.end(), {"--network", settings.network});
            if (!settings.clientFault.empty())
                arguments.insert(arguments.end(), {"--simulate-client-fault", settings.clientFault});
            RecordingResult result;
            try {
                result = ReadReplay(recordings[i], RunProcess(arguments, settings.password + "\n"));
            } catch (const std::exception& error) {
                result.name = recordings[i].filename().string();
                result.path = recordings[i].string();
                result.exitStatus = -1;
                result.error = error.what();
            }
            try {
                result.expectation = ReadExpectation(recordings[i]);
            } catch (const std::exception& error) {
                result.exitStatus = result.exitStatus == 0 ? 1 : result.exitStatus;
                result.error = error.what();
            }
            AddThumbnails(result);
            AddWalk(result, settings.world, settings.gates);
            const RecordingResult* baseline = nullptr;
            if (settings.baseline) {
                for (const RecordingResult& earlier : settings.baseline->recordings) {
                    if (earlier.name == result.name) baseline = &earlier;
                }
            }
            result.failures = EvaluateGates(result, settings.gates, baseline);
            std::lock_guard guard(lock);
            report.recordings[i] = std::move(result);
            ++done;
            if (settings.progress) settings.progress(done, recordings.size(), report.recordings[i]);
        }
    };
    std::vector<std::jthread> workers;
    for (int j = 2; j <= jobs; ++j) workers.emplace_back(work, j);
    work(1);
    workers.clear();
    Conclude(report);
    return report;
}

}  // namespace Tessel::Vela::Regress
