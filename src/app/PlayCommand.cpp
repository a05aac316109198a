// play RECORDING [--results DIR]... [--tile FILE.glb]... [--user NAME --app-id ID] [--world DIR] [--paused]: the
// desk replay — the toolbox opens its playback scene (as the authoring editor, unless --platform says
// otherwise) on the recording, loads up to two folders of saved results (from `localize --results`)
// whose answers are replayed in frame order, and draws the given map tiles; signed in (password on
// standard input), it also downloads the tiles the service's maps list, and without saved results
// localizes live against the service (headless, then on the real clock). A recording with ground truth
// shows its walk from above with the answers (--world: with the tags of the located block). The toolbox's own options
// apply (--network for the service):
//   vela-toolbox --headless --ui-script steps.jsonl --dump-ui play walk.tfs --results walk-results
#include "app/PlayCommand.h"
#include "app/CloudSession.h"
#include "app/Commands.h"
#include "app/ToolboxRun.h"
#include "engine/render/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Text.h"
#include "framestream/deskreplay/DeskReplay.h"
#include "primitives/EditorDelegate.h"
#include "scenes/PlaybackScene.h"

#include <fmt/format.h>

#include <iostream>
#include <memory>

namespace Tessel::Vela::Toolbox::App {

namespace {

// One line of what was replayed on standard error; the tiles and result records that could not be
// had, counted and named, are the run's failure.
std::optional<std::string> ReportReplay() {
    const auto* replay = Engine::GameObject::FindObjectOfType<Validation::DeskReplay>(true);
    if (replay == nullptr) return std::nullopt;
    const Validation::DeskReplay::Summary summary = replay->summary();
    std::cerr << fmt::format("play: {} {:.1f} / {:.1f} s, {} answers, {} replayed, map tiles {} of {}\n",
                             summary.recording, summary.playedSeconds, summary.lengthSeconds, summary.answers,
                             summary.replayed, summary.tilesLoaded, summary.tilesListed);
    std::string lost;
    if (!summary.tileFailures.empty() || summary.tileListingFailed) {
        lost += fmt::format("play: {} map tiles could not be had{}", summary.tileFailures.size(),
                            summary.tileListingFailed ? ", and the service's maps could not be listed" : "");
        for (const std::string& failure : summary.tileFailures) lost += "\nplay:   " + failure;
    }
    if (!summary.refusedRecords.empty()) {
        lost += fmt::format("{}play: {} result records were refused", lost.empty() ? "" : "\n",
                            summary.refusedRecords.size());
        for (const std::string& refused : summary.refusedRecords) lost += "\nplay:   " + refused;
    }
    if (lost.empty()) return std::nullopt;
    return lost;
}

}  // namespace

void AddPlayCommand(CLI::App& root, const ToolboxOptions& toolbox) {
    struct Arguments {
        std::string recording;
        std::vector<std::string> results;
        std::vector<std::string> tiles;
        bool paused = false;
        std::string user, appId;
        std::string world;
    };
    auto arguments = std::make_shared<Arguments>();
    CLI::App* play = root.add_subcommand("play", "Replay a recording at the desk, with saved results and map tiles");
    play->add_option("RECORDING", arguments->recording, "Frame-stream file (.tfs)")
        ->required()
        ->check(CLI::ExistingFile);
    play->add_option("--results", arguments->results, "Folder of saved results (at most two)")
        ->check(CLI::ExistingDirectory)
        ->allow_extra_args(false);
    play->add_option("--tile", arguments->tiles, "Map mesh tile (.glb) named after its block")
        ->check(CLI::ExistingFile);
    play->add_option("--world", arguments->world,
                     "The vela-localcloud world the recording was made in: its tags in the walk picture")
        ->check(CLI::ExistingDirectory);
    play->add_flag("--paused", arguments->paused, "Open paused instead of playing at once");
    auto* user =
        play->add_option("--user", arguments->user, "Sign in (password on standard input) to download the map tiles");
    auto* appId =
        play->add_option("--app-id", arguments->appId, "The localization service whose maps' tiles are drawn");
    user->needs(appId);
    appId->needs(user);
    play->footer(
        "Headless without --frames or --ui-script, the replay ends at the end of the recording. Exit status: 0 "
        "when the replay ends cleanly; 1 when the window or scene cannot open, a --ui-script step fails or is "
        "left undone, the screenshot cannot be written, or map tiles or result records could not be had (counted "
        "and named on standard error); 2 for a usage error.");
    play->callback([arguments, &toolbox] {
        if (arguments->results.size() > 2)
            throw CommandUsageError("--results: at most two folders, not " + std::to_string(arguments->results.size()));
        ToolboxOptions options = toolbox;
        options.scene = Scenes::PlaybackSceneName;
        if (!options.platform) options.platform = "LinuxEditor";
        Scenes::PlaybackSceneSettings settings;
        settings.recording = arguments->recording;
        settings.resultFolders = arguments->results;
        settings.tiles = arguments->tiles;
        settings.autoPlay = !arguments->paused;
        settings.world = arguments->world;
        settings.network = UseNetwork({}, toolbox.networkSettings);
        if (!arguments->user.empty()) {
            settings.service =
                FindLocalizationService(SignInFromStandardInput(arguments->user, settings.network), arguments->appId);
        }
        // Localizing live, the service answers in real time: headless, the recording then plays in
        // real time too, as at the desk, instead of running through between two answers.
        if (settings.service && settings.resultFolders.empty()) options.realClock = true;
        // Headless with nothing to end it, the replay ends with the recording.
        settings.quitAtEnd = options.headless && !options.frames && !options.uiScript;
        options.registerJobScenes = [settings] { Scenes::RegisterPlaybackScene(settings); };
        options.beforeExit = [] { return ReportReplay(); };
        // The app is the authoring editor here: its asset table holds the mesh overlay material, and
        // Open and the result slots' buttons get a file-open panel in the window (headless: none).
        const auto recordingFolder = std::filesystem::absolute(arguments->recording).parent_path();
        EditorDelegate::Install(MakeDesktopEditor({recordingFolder}));
        try {
            RunToolbox(options);
        } catch (const CommandFailure& failure) {
            EditorDelegate::Install(nullptr);
            const std::string why = failure.what();
            if (failure.ExitStatus() == 2) throw CommandUsageError(why + "\nplay: nothing was replayed");
            throw CommandFailure(why + "\nplay: the replay did not end cleanly", failure.ExitStatus());
        }
        EditorDelegate::Install(nullptr);
    });
}

}  // namespace Tessel::Vela::Toolbox::App
