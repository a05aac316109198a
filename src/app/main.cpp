// vela-toolbox: the field tool itself (no sub-command) and the command-line jobs for map builders.
#include "app/Commands.h"
#include "app/PlayCommand.h"
#include "app/ToolboxRun.h"
#include "base/NoCoreDumps.h"
#include "base/TerminalText.h"
#include "base/Version.h"
#include "service/NetworkSettings.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

namespace App = Tessel::Vela::Toolbox::App;

int main(int argc, char** argv) {
    // The process reads passwords and holds tokens and API secrets: none may land in a core dump.
    if (const auto problem = Tessel::Engine::NoCoreDumps()) std::cerr << "vela-toolbox: warning: " << *problem << "\n";
    CLI::App cli{"Vela Toolbox: sign in, localize against a map, judge annotations, record and replay."};
    cli.set_version_flag("--version", Tessel::Vela::Build::VersionText);

    App::ToolboxOptions options;
    cli.add_flag("--headless", options.headless, "Run without a window (deterministic frame loop)");
    cli.add_option("--frames", options.frames, "Run N frames, then quit")
        ->check(CLI::Validator(
            [](std::string& text) {
                long value = 0;
                const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
                                   CLI::detail::lexical_cast(text, value);
                return whole && value >= 1 ? std::string() : "must be a whole number of at least 1, not " + text;
            },
            "N"));
    cli.add_option("--scene", options.scene, "Scene to open")->capture_default_str();
    cli.add_option("--frame-source", options.frameSource, "Live input of the AR scenes: auto, camera or synthetic")
        ->check(CLI::IsMember({"auto", "camera", "synthetic"}))
        ->capture_default_str();
    cli.add_option("--data-dir", options.dataDir, "Persistent data folder");
    cli.add_option("--location", options.location,
                   "Location on for the app, with this fix of the desktop's location service: LAT,LON[,ALT]")
        ->check(CLI::Validator(
            [](std::string& text) { return App::IsLocationText(text) ? std::string() : "not LAT,LON[,ALT]: " + text; },
            "LAT,LON[,ALT]"));
    cli.add_option("--platform", options.platform, "Run as if on this platform (Android, LinuxPlayer, ...)")
        ->check(CLI::Validator([](std::string& text) { return App::PlatformProblem(text); }, "PLATFORM"));
    // Read as soon as it is given, so that it also holds for a sub-command that follows it
    // (`vela-toolbox --network FILE cloud services ...`); a sub-command's own --network wins.
    cli.add_option("--network", options.network, "Network settings file (JSON)")
        ->check(CLI::ExistingFile)
        ->each([&options](const std::string& path) {
            try {
                options.networkSettings = Tessel::Vela::Service::NetworkSettings::LoadFile(path);
            } catch (const Tessel::Vela::Service::NetworkSettingsError& error) {
                // The parser names the option itself.
                throw CLI::ValidationError(path + ": " + error.what());
            }
        });
    cli.add_option("--ui-script", options.uiScript,
                   "Run the steps of this JSON-lines file (docs/ui-script.md); the run ends with the script")
        ->check(CLI::ExistingFile);
    cli.add_flag("--dump-ui", options.dumpUi, "At exit, print the open scene's active objects as JSON");
    cli.add_option("--screenshot", options.screenshot,
                   "Write the window's picture as PNG after the last frame (with --frames N: after frame N)");

    cli.add_option("--window", "Window size WIDTHxHEIGHT in screen points (default 540x960, turned as the scene asks)")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string problem;
                return App::ParseWindowSize(text, &problem) ? std::string() : problem;
            },
            "WxH"))
        ->each([&options](const std::string& text) { options.window = App::ParseWindowSize(text, nullptr); });

    CLI::App* tva = cli.add_subcommand("tva", "Annotation documents");
    tva->require_subcommand(1);
    App::AddTvaDocumentCommands(*tva);
    App::AddTvaPlaceCommand(*tva);
    App::AddCloudCommands(cli, options.networkSettings);
    App::AddRecordCommands(cli, options.networkSettings);
    App::AddTfsCommands(cli);
    App::AddLocalizeCommands(cli, options.networkSettings);
    App::AddPlayCommand(cli, options);
    App::AddRegressCommands(cli, options.network);
    cli.require_subcommand(0, 1);
    cli.footer(
        "Exit status: 0 when the job was done in full, 1 when it failed or lost anything (the reason and "
        "what was lost on standard error), 2 for a usage error. Each command's --help states its own rule; "
        "docs/exit-status.md lists them with the limits.");

    // A sub-command's job runs inside parse (its callback), the toolbox run after it; both report a
    // failure by throwing.
    try {
        cli.parse(argc, argv);
        if (cli.get_subcommands().empty()) App::RunToolbox(options);
    } catch (const CLI::ParseError& error) {
        const int status = cli.exit(error);
        return status == 0 ? 0 : 2;
    } catch (const App::CommandFailure& failure) {
        // Failures often quote outside text (a server's message): no control reaches the terminal.
        std::cerr << Tessel::Engine::ForTerminal(failure.what()) << "\n";
        return failure.ExitStatus();
    } catch (const std::exception& error) {
        std::cerr << Tessel::Engine::ForTerminal(error.what()) << "\n";
        return 1;
    }
    return 0;
}
