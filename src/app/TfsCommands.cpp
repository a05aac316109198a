// tfs info FILE: what a frame-stream file holds — frames, duration, resolution, whether its index was
//   intact or the file was recovered, ground truth, and its sidecar (present, entries) — as JSON.
// tfs frame FILE --at SECONDS --out FILE.png: the frame shown at that time (seconds from the first
//   frame) as a PNG picture (ar/tfs/TfsFramePicture.h).
// tfs synth --out FILE --seconds S --fps F --size WxH: a synthetic recording of a walk through a
//   textured room with AprilTags on its walls (--tags N of --tag-size M), with its ground truth and
//   its sidecar; --light, --blur, --noise, --turn and --drift vary the light, the motion blur, the
//   sensor noise, the head turns and the motion tracking's drift. With --world DIR --app-id ID
//   [--block UUID] the room is that block of the service: the block's tag map goes into that
//   vela-localcloud world, so that a server started on it localizes the frames by their tags
//   (ar/synth/SyntheticWorld.h), and the room becomes the block's mesh tile (ar/synth/SyntheticWorldTile.h).
// tfs tiles --world DIR: the room as the mesh tile of every block and cluster map the world lists
//   (scripts/make-sample-world.sh makes the sample world's tiles with it).
// Results go to standard output as JSON; a failure gives the reason on standard error and status 1.
#include "app/Commands.h"
#include "app/SizeText.h"

#include "ar/recording/FrameStreamSidecar.h"
#include "ar/synth/SyntheticWalk.h"
#include "ar/synth/SyntheticWorldTile.h"
#include "ar/tfs/TfsFramePicture.h"
#include "ar/tfs/TfsReader.h"
#include "base/JsonWriter.h"
#include "framestream/record/SyntheticFrameStream.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Tfs = Tessel::AR::Tfs;
namespace Data = Tessel::Vela::Validation::Data;

// Writes exactly one JSON object as a value, so the caller must have written its key just before.
// A sidecar that cannot be loaded is reported inside the object and does not throw, which keeps
// the facts about the stream itself available.
void WriteSidecarSummary(Engine::JsonWriter& json, const std::filesystem::path& stream) {
    const std::filesystem::path path = AR::FrameStreamSidecar::PathFor(stream);
    const bool present = std::filesystem::exists(path);
    json.BeginObject();
    json.Key("path").String(path.string());
    json.Key("present").Bool(present);
    if (present) {
        try {
            // Loading comes before the first key of this branch, so when it throws, the object
            // gets only the false `valid` from the handler, not both.
            const AR::FrameStreamSidecar sidecar = AR::FrameStreamSidecar::Load(path);
            json.Key("valid").Bool(true);
            json.Key("entries").Int(static_cast<std::int64_t>(sidecar.entries.size()));
            // The platform and device are left out when the sidecar does not name them; readers of
            // the JSON must not count on these keys.
            if (sidecar.platform.OnSome()) json.Key("platform").String(sidecar.platform.Value());
            if (sidecar.vioDevice.OnSome()) json.Key("vioDevice").String(sidecar.vioDevice.Value());
        } catch (const std::exception& error) {
            json.Key("valid").Bool(false);
            json.Key("error").String(error.what());
        }
    }
    json.EndObject();
}

void RunInfo(const std::string& file) {
    try {
        const Tfs::TfsReader reader(file);
        Engine::JsonWriter json(Engine::JsonWriter::Layout::Indented);
        json.BeginObject();
        json.Key("file").String(file);
        json.Key("frames").Int(static_cast<std::int64_t>(reader.frameCount()));
        json.Key("duration").Double(reader.duration());
        json.Key("frameSource").String(reader.header().frameSourceName);
        json.Key("producer").String(reader.header().producer);
        json.Key("createdUnixMilliseconds").Int(reader.header().createdUnixMilliseconds);
        json.Key("index").String(reader.recovered() ? "recovered" : "intact");
        json.Key("recovered").Bool(reader.recovered());
        if (reader.recovered()) json.Key("recoveryReason").String(reader.recoveryReason());
        json.Key("malformedFrames").Int(static_cast<std::int64_t>(reader.malformedFrames()));
        if (reader.malformedFrames() > 0) json.Key("firstMalformed").String(reader.firstMalformed());
        json.Key("groundTruth").Bool(reader.hasGroundTruth());
        if (reader.frameCount() > 0) {
            json.Key("startTimestamp").Double(reader.startTimestamp());
            const Tfs::FrameRecord first = reader.ReadFrame(0);
            json.Key("width").Int(first.imageWidth);
            json.Key("height").Int(first.imageHeight);
            json.Key("resolution").String(std::to_string(first.imageWidth) + "x" + std::to_string(first.imageHeight));
        }
        json.Key("sidecar");
        WriteSidecarSummary(json, file);
        json.EndObject();
        std::cout << json.text() << "\n";
    } catch (const std::exception& error) {
        throw CommandFailure(file + ": " + error.what());
    }
}

// The picture is written first and described afterwards, so JSON on standard output means that the
// file was made. The index, time and size come from the frame that was picked, not from the
// arguments.
void RunFrame(const std::string& file, double at, const std::string& out) {
    try {
        const Tfs::TfsReader reader(file);
        const Tfs::WrittenFramePicture picture = Tfs::WriteFramePicture(reader, at, out);
        Engine::JsonWriter json(Engine::JsonWriter::Layout::Indented);
        json.BeginObject();
        json.Key("file").String(file);
        json.Key("frame").Int(static_cast<std::int64_t>(picture.index));
        json.Key("timestamp").Double(picture.timestamp);
        // Frame timestamps need not start at 0, so the start is taken off to give the same scale
        // as --at: a frame at 105.2 in a stream starting at 100.0 is at 5.2 seconds.
        json.Key("seconds").Double(picture.timestamp - reader.startTimestamp());
        json.Key("width").Int(picture.width);
        json.Key("height").Int(picture.height);
        json.Key("out").String(out);
        json.EndObject();
        std::cout << json.text() << "\n";
    } catch (const std::exception& error) {
        throw CommandFailure(file + ": " + error.what());
    }
}

// The walk's settings bind straight into the request; the command adds the file and the size text.
struct SynthArguments {
    std::string out;
    std::string size = "640x480";
    std::string world;
    AR::Synth::SyntheticWalkRequest walk;
};

// A number above 0 and at most `high`; "inf", "nan" and texts with anything after the number fail.
CLI::Validator PositiveAtMost(double high) {
    // CLI::Range includes both of its bounds and so could not shut out 0. A validator reports
    // success with an empty string and failure with the message to show.
    return CLI::Validator(
        [high](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // strtod stops at the first character it cannot use, so for "30fps" `end` lies before
            // the end of the text. The range test is written as a negated "inside" because each
            // comparison with NaN is false: NaN is then refused, where a test for "outside" would
            // let it through.
            if (text.empty() || end != text.c_str() + text.size() || !(value > 0 && value <= high)) {
                return "must be a number above 0 and at most " + CLI::detail::to_string(high) + ", not " + text;
            }
            return {};
        },
        "(0, " + CLI::detail::to_string(high) + "]");
}

void RunSynth(const SynthArguments& arguments) {
    const std::optional<std::pair<int, int>> size = ParseSize(arguments.size);
    if (!size) throw CommandUsageError("--size must be WIDTHxHEIGHT, such as 1280x720, not " + arguments.size);
    AR::Synth::SyntheticWalkRequest request = arguments.walk;
    request.width = size->first;
    request.height = size->second;
    request.world = arguments.world;
    AR::Synth::SyntheticWalkPlan plan;
    try {
        plan = AR::Synth::PlanSyntheticWalk(request);
    } catch (const std::invalid_argument& error) {
        throw CommandUsageError(error.what());
    }
    try {
        const auto result = Data::SyntheticFrameStream::Write(arguments.out, plan.options);
        Engine::JsonWriter json(Engine::JsonWriter::Layout::Indented);
        json.BeginObject();
        json.Key("out").String(result.streamPath.string());
        json.Key("frames").Int(static_cast<std::int64_t>(result.frames));
        json.Key("duration").Double(result.duration);
        json.Key("resolution").String(arguments.size);
        json.Key("fps").Double(arguments.walk.framesPerSecond);
        if (result.sidecarPath) json.Key("sidecar").String(result.sidecarPath->string());
        json.Key("tags").Int(static_cast<std::int64_t>(plan.options.tags.size()));
        if (const auto files = AR::Synth::WriteSyntheticWorldFiles(request.world, plan)) {
            json.Key("tagMap").BeginObject();
            json.Key("file").String(files->tagMap.string());
            json.Key("appId").String(plan.target->appId);
            json.Key("blockId").String(plan.target->blockId);
            json.Key("blockName").String(plan.target->blockName);
            json.Key("tags").Int(static_cast<std::int64_t>(plan.options.tags.size()));
            json.EndObject();
            if (files->tile) json.Key("tile").String(files->tile->string());
        }
        json.EndObject();
        std::cout << json.text() << "\n";
    } catch (const std::invalid_argument& error) {
        throw CommandUsageError(error.what());
    } catch (const std::exception& error) {
        throw CommandFailure(arguments.out + ": " + error.what());
    }
}

void RunTiles(const std::string& world) {
    try {
        Engine::JsonWriter json(Engine::JsonWriter::Layout::Indented);
        json.BeginObject();
        json.Key("tiles").BeginArray();
        for (const std::filesystem::path& tile : AR::Synth::WriteSyntheticTiles(world)) json.String(tile.string());
        json.EndArray();
        json.EndObject();
        std::cout << json.text() << "\n";
    } catch (const std::exception& error) {
        throw CommandFailure(world + ": " + error.what());
    }
}

}  // namespace

void AddTfsCommands(CLI::App& root) {
    CLI::App* tfs = root.add_subcommand("tfs", "Frame-stream files (.tfs)");
    tfs->require_subcommand(1);

    auto infoFile = std::make_shared<std::string>();
    CLI::App* info = tfs->add_subcommand("info", "Frames, duration, resolution, index state and sidecar of a stream");
    info->add_option("FILE", *infoFile, "Frame-stream file")->required();
    info->footer(
        "Exit status: 0 for any frame stream, also one recovered without its index (\"recovered\" says "
        "why, and how many malformed frames were left out); 1 when the file cannot be read or is no frame "
        "stream.");
    info->callback([infoFile] { RunInfo(*infoFile); });

    auto frameFile = std::make_shared<std::string>();
    auto at = std::make_shared<double>(0.0);
    auto out = std::make_shared<std::string>();
    CLI::App* frame = tfs->add_subcommand("frame", "Write the frame shown at a time as a PNG picture");
    frame->add_option("FILE", *frameFile, "Frame-stream file")->required();
    frame->add_option("--at", *at, "Seconds from the first frame")->required();
    frame->add_option("--out", *out, "PNG file to write")->required();
    frame->footer(
        "Exit status: 0 when the picture was written; 1 when the stream cannot be read, has no frames, "
        "the frame has no readable image, or the picture cannot be written.");
    frame->callback([frameFile, at, out] { RunFrame(*frameFile, *at, *out); });

    auto synth = std::make_shared<SynthArguments>();
    CLI::App* make = tfs->add_subcommand("synth", "Write a synthetic recording of a walk through a textured room");
    make->add_option("--out", synth->out, "Frame-stream file to write (its sidecar goes beside it)")->required();
    make->add_option("--seconds", synth->walk.seconds, "Length in seconds (at most 3600)")
        ->capture_default_str()
        ->check(PositiveAtMost(AR::Synth::MaxSyntheticSeconds));
    make->add_option("--fps", synth->walk.framesPerSecond, "Frames per second (at most 240)")
        ->capture_default_str()
        ->check(PositiveAtMost(AR::Synth::MaxSyntheticFramesPerSecond));
    make->add_option("--size", synth->size, "Picture size WIDTHxHEIGHT")->capture_default_str();
    make->add_option("--quality", synth->walk.jpegQuality, "JPEG quality")
        ->capture_default_str()
        ->check(CLI::Range(1, 100));
    make->add_option("--camera-orientation", synth->walk.cameraOrientation, "Recorded sensor angle (0, 90, 180, 270)")
        ->capture_default_str()
        ->check(CLI::IsMember({0, 90, 180, 270}));
    make->add_option("--tags", synth->walk.tags, "AprilTags on the walls (tag36h11; 0: none)")
        ->capture_default_str()
        ->check(CLI::Range(0, AR::Synth::TagFamilySize));
    make->add_option("--tag-size", synth->walk.tagSize, "Side of a tag's black square in metres")
        ->capture_default_str()
        ->check(CLI::Range(0.05f, 1.0f));
    make->add_option("--light", synth->walk.light, "Brightness of the room (1 well lit, 0.25 dim)")
        ->capture_default_str()
        ->check(CLI::Range(0.05f, 2.0f));
    make->add_option("--blur", synth->walk.blur, "Exposure in seconds over which motion blurs the picture")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 0.1));
    make->add_option("--noise", synth->walk.noise, "Sensor noise, standard deviation in grey levels")
        ->capture_default_str()
        ->check(CLI::Range(0.0f, 50.0f));
    make->add_option("--turn", synth->walk.turn, "Side-to-side head turns on the walk, amplitude in radians")
        ->capture_default_str()
        ->check(CLI::Range(0.0f, 1.5f));
    make->add_option("--drift", synth->walk.drift, "Motion-tracking drift in metres per metre walked")
        ->capture_default_str()
        ->check(CLI::Range(0.0f, 0.2f));
    CLI::Option* world =
        make->add_option("--world", synth->world, "vela-localcloud world folder to write the block's tag map into")
            ->check(CLI::ExistingDirectory);
    CLI::Option* appId =
        make->add_option("--app-id", synth->walk.appId, "Service of the world the recording localizes in");
    CLI::Option* block =
        make->add_option("--block", synth->walk.block, "Map of the service the room is (default: its first)");
    world->needs(appId);
    appId->needs(world);
    block->needs(world);
    make->footer(
        "Exit status: 0 when the recording (and with --world the tag map and tile) was written; 1 when "
        "the world has no such service or block or a file cannot be written (nothing half-written is left "
        "under the recording's name); 2 for a value out of range, before anything is written.");
    make->callback([synth] { RunSynth(*synth); });

    auto tilesWorld = std::make_shared<std::string>();
    CLI::App* tiles =
        tfs->add_subcommand("tiles", "Write the synthetic room as the mesh tile of every block of a world");
    tiles->add_option("--world", *tilesWorld, "vela-localcloud world folder")
        ->required()
        ->check(CLI::ExistingDirectory);
    tiles->footer(
        "Exit status: 0 when a tile was written for every tile address of the world's block storage; 1 "
        "when blockservices.json cannot be read or a tile cannot be written.");
    tiles->callback([tilesWorld] { RunTiles(*tilesWorld); });
}

}  // namespace Tessel::Vela::Toolbox::App
