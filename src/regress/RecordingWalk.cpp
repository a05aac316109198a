#include "regress/RecordingWalk.h"

#include "ar/synth/TagMapFile.h"
#include "base/Log.h"
#include "regress/detail/OptionalNumber.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace Tessel::Vela::Regress {

namespace {

using Validation::WalkPicture;
using Validation::WalkPoint;

void Point(Engine::JsonWriter& json, const WalkPoint& p) { json.BeginArray().Double(p.x).Double(p.z).EndArray(); }

// "#rrggbb" as written by WalkPicture::Hex; nothing for anything else.
std::optional<Engine::Color> FromHex(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    Engine::Color32 c;
    std::uint8_t* channels[] = {&c.r, &c.g, &c.b};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (const char digit : text.substr(1 + 2 * i, 2)) {
            const int d = digit >= '0' && digit <= '9'   ? digit - '0'
                          : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                                                         : -1;
            if (d < 0) return std::nullopt;
            value = value * 16 + d;
        }
        *channels[i] = static_cast<std::uint8_t>(value);
    }
    return Engine::Color::FromColor32(c);
}

}  // namespace

void AddWalk(RecordingResult& result, const std::filesystem::path& world, const Gates& gates) {
    std::optional<Validation::GroundTruthTrack> truth;
    try {
        truth = Validation::GroundTruthTrack::Load(result.path);
    } catch (const std::exception&) {
        return;  // the replay has said what is wrong with the recording
    }
    if (!truth) return;
    std::vector<WalkPicture::AnswerInput> answers;
    std::string blockId;
    for (const AnswerPoint& point : result.answers) {
        const auto status = AR::ParseVelaTrackerLocalizationStatus(point.status);
        if (!status) continue;
        answers.push_back({point.index, point.frameTimestamp, *status, point.positionCm});
        if (blockId.empty() && *status == AR::VelaTrackerLocalizationStatus::Found) blockId = point.blockId;
    }
    std::vector<AR::Synth::SyntheticTag> tags;
    if (!world.empty() && !blockId.empty()) {
        try {
            tags = AR::Synth::TagMapFile::Read(AR::Synth::TagMapFile::PathFor(world, blockId)).tags;
        } catch (const std::exception& error) {
            Engine::Log::Warning("regress: the walk of {} is drawn without tags: {}", result.name, error.what());
        }
    }
    const Validation::WalkThresholds thresholds{
        result.expectation.maxMedianPositionCm.value_or(gates.maxMedianPositionCm),
        result.expectation.maxP90PositionCm.value_or(gates.maxP90PositionCm)};
    result.walk = WalkPicture::Of(*truth, answers, tags, thresholds);
}

void WriteWalk(Engine::JsonWriter& json, const WalkPicture& walk) {
    json.BeginObject();
    json.Key("min");
    Point(json, walk.min);
    json.Key("max");
    Point(json, walk.max);
    json.Key("path").BeginArray();
    for (const WalkPoint& p : walk.path) Point(json, p);
    json.EndArray();
    json.Key("answers").BeginArray();
    for (const Validation::WalkAnswer& answer : walk.answers) {
        json.BeginObject();
        json.Key("index").Int(static_cast<std::int64_t>(answer.index));
        json.Key("frameTimestamp").Double(answer.frameTimestamp);
        json.Key("at");
        Point(json, answer.at);
        json.Key("status").String(AR::ToString(answer.status));
        detail::WriteOptionalNumber(json, "positionCm", answer.positionCm);
        json.Key("colour").String(WalkPicture::Hex(answer.colour));
        json.EndObject();
    }
    json.EndArray();
    json.Key("tags").BeginArray();
    for (const Validation::WalkTag& tag : walk.tags) {
        json.BeginObject();
        json.Key("id").Int(tag.id);
        json.Key("centre");
        Point(json, tag.centre);
        json.Key("from");
        Point(json, tag.from);
        json.Key("to");
        Point(json, tag.to);
        json.Key("facing");
        Point(json, tag.facing);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

WalkPicture ReadWalk(simdjson::dom::object o, const std::string& file) {
    const auto fail = [&](const char* key) {
        return std::runtime_error(file + ": not a regression report (walk member \"" + key + "\")");
    };
    const auto point = [&](simdjson::dom::object from, const char* key) {
        simdjson::dom::array pair;
        double x = 0, z = 0;
        if (from[key].get(pair) || pair.size() != 2 || pair.at(0).get(x) || pair.at(1).get(z)) throw fail(key);
        return WalkPoint{static_cast<float>(x), static_cast<float>(z)};
    };
    const auto list = [&](simdjson::dom::object from, const char* key) {
        simdjson::dom::array items;
        if (from[key].get(items)) throw fail(key);
        return items;
    };
    WalkPicture walk;
    walk.min = point(o, "min");
    walk.max = point(o, "max");
    for (simdjson::dom::element p : list(o, "path")) {
        simdjson::dom::array pair;
        double x = 0, z = 0;
        if (p.get(pair) || pair.size() != 2 || pair.at(0).get(x) || pair.at(1).get(z)) throw fail("path");
        walk.path.push_back({static_cast<float>(x), static_cast<float>(z)});
    }
    for (simdjson::dom::element a : list(o, "answers")) {
        simdjson::dom::object answer;
        std::int64_t index = 0;
        double timestamp = 0;
        std::string_view status, colour;
        simdjson::dom::element error;
        if (a.get(answer) || answer["index"].get(index) || index < 0 || answer["frameTimestamp"].get(timestamp) ||
            answer["status"].get(status) || answer["positionCm"].get(error) || answer["colour"].get(colour)) {
            throw fail("answers");
        }
        const auto parsed = AR::ParseVelaTrackerLocalizationStatus(status);
        if (!parsed) throw fail("status");
        Validation::WalkAnswer entry;
        entry.index = static_cast<std::size_t>(index);
        entry.frameTimestamp = timestamp;
        entry.at = point(answer, "at");
        entry.status = *parsed;
        double cm = 0;
        if (!error.is_null()) {
            if (error.get(cm)) throw fail("positionCm");
            entry.positionCm = cm;
        }
        // As written: the thresholds it was coloured by were the recording's gates of that run.
        const std::optional<Engine::Color> parsedColour = FromHex(colour);
        if (!parsedColour) throw fail("colour");
        entry.colour = *parsedColour;
        walk.answers.push_back(entry);
    }
    for (simdjson::dom::element t : list(o, "tags")) {
        simdjson::dom::object tag;
        std::int64_t id = 0;
        if (t.get(tag) || tag["id"].get(id)) throw fail("tags");
        walk.tags.push_back(
            {static_cast<int>(id), point(tag, "centre"), point(tag, "from"), point(tag, "to"), point(tag, "facing")});
    }
    return walk;
}

}  // namespace Tessel::Vela::Regress
