// Running the toolbox itself: the frame loop over the registered scenes, headless or windowed.
#pragma once

#include "service/NetworkSettings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Tessel::Vela {
class EditorServices;
}

namespace Tessel::Vela::Toolbox::App {

struct ToolboxOptions {
    bool headless = false;
    // Headless on the real clock (60 frames a second, steps of at most 1/3 s) instead of the fast
    // simulated one: for runs that wait on answers from outside in real time, such as a replay
    // localizing live. The window always runs on the real clock.
    bool realClock = false;
    std::optional<long> frames;  // run this many frames, then quit; none: until the app quits
    std::string scene = "VelaToolBoxMenu";
    std::optional<std::string> dataDir;   // persistent data folder; none: the user's data directory
    std::optional<std::string> platform;  // run as if on this platform ("Android", "LinuxPlayer", ...)
    std::optional<std::string> network;   // network settings file (read into networkSettings with the arguments)
    // Where the service clients connect: the build's values, or those of the --network file.
    Service::NetworkSettings networkSettings = Service::NetworkSettings::Defaults();
    bool dumpUi = false;                        // print the open scene's active objects as JSON at exit
    std::optional<std::string> screenshot;      // window only: write the window's picture as PNG after the last frame
    std::optional<std::pair<int, int>> window;  // window size in screen points; none: the window's default
    std::string frameSource = "auto";           // the AR scenes' live input on the desktop: auto, camera, synthetic
    std::optional<std::string> uiScript;        // steps to run (docs/ui-script.md); the run ends with the script
    // "LAT,LON[,ALT]": the desktop's location service is on for the app and has this fix (degrees,
    // metres); none: location is off, as on a desktop without positioning.
    std::optional<std::string> location;
    // Registers scenes of a job after the toolbox's own (replacing one of the same name), e.g. the
    // playback scene with the recording `play` was given.
    std::function<void()> registerJobScenes;
    // Called after the last frame, while the scene is still open; what it returns is a failure of the
    // run (what the job lost).
    std::function<std::optional<std::string>()> beforeExit;
};

// Whether `text` is a location as --location takes it ("31.23,121.47" or "31.23,121.47,12.5").
bool IsLocationText(const std::string& text);

// The authoring editor's services as the desktop plays them: file panels that start in the first of
// `folders` that exists, and the mesh overlay material in the asset table.
std::shared_ptr<Tessel::Vela::EditorServices> MakeDesktopEditor(std::vector<std::filesystem::path> folders);

// Empty when `name` is a platform --platform takes; else why not, with the names it takes.
std::string PlatformProblem(const std::string& name);

// The window size of WIDTHxHEIGHT (screen points) when it is one and no smaller than the window's
// smallest size, else why not.
std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text, std::string* problem);

// Runs the toolbox. A failure throws CommandFailure like every command's (status 1), or
// CommandUsageError (status 2) for options that cannot go together or name nothing (a platform or
// scene that does not exist).
void RunToolbox(const ToolboxOptions& options);

}  // namespace Tessel::Vela::Toolbox::App
