#include "app/ToolboxRun.h"

#include "ar/DiagnosticsController.h"
#include "desktop/DesktopBackend.h"
#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "base/JsonWriter.h"
#include "base/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiDump.h"
#include "engine/ui/UiScriptRunner.h"
#include "mapscene/LocationService.h"
#include "primitives/EditorDelegate.h"
#include "scenes/ToolboxScenes.h"
#include "service/GlobalConfig.h"
#include "service/Network/Invoker.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <vector>

namespace Tessel::Vela::Toolbox::App {

using namespace Engine;

namespace {

constexpr int UsageStatus = 2;

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool ApplyPlatform(const ToolboxOptions& options) {
    if (!options.platform) return true;
    auto platform = ParseRuntimePlatform(*options.platform);
    if (!platform) {
        std::cerr << "--platform: " << PlatformProblem(*options.platform) << "\n";
        return false;
    }
    Application::SetPlatform(*platform);
    return true;
}

// "LAT,LON[,ALT]" as a fix of a phone outdoors: 5 m across, 3 m in height.
std::optional<MapScene::LocationFix> ParseLocation(const std::string& text) {
    float values[3] = {0, 0, 0};
    std::size_t count = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (count < 3) {
        const auto [next, error] = std::from_chars(at, end, values[count]);
        if (error != std::errc() || next == at) return std::nullopt;
        ++count;
        at = next;
        if (at == end) break;
        if (*at != ',') return std::nullopt;
        ++at;
    }
    if (at != end || count < 2 || values[0] < -90 || values[0] > 90 || values[1] < -180 || values[1] > 180)
        return std::nullopt;
    MapScene::LocationFix fix;
    fix.latitude = values[0];
    fix.longitude = values[1];
    fix.altitude = values[2];
    fix.horizontalAccuracy = 5;
    fix.verticalAccuracy = 3;
    fix.timestamp = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return fix;
}

// The UI dump with the texts of the AR session's diagnostics overlay and the session state.
std::string DumpText() {
    UiDumpOptions dump;
    for (const auto& message : AR::DiagnosticsController::AllVisibleMessages())
        dump.overlayTexts.push_back(message.text);
    dump.session = [](JsonWriter& out) { GlobalConfig::Describe(out); };
    return UiDump::ToJson(dump);
}

}  // namespace

bool IsLocationText(const std::string& text) { return ParseLocation(text).has_value(); }

std::string PlatformProblem(const std::string& name) {
    if (ParseRuntimePlatform(name)) return {};
    std::vector<std::string> names;
    for (RuntimePlatform platform : AllRuntimePlatforms()) names.emplace_back(ToString(platform));
    return "unknown platform " + name + "; one of: " + Listed(names);
}

int RunToolbox(const ToolboxOptions& options) {
    Engine::Reset();
    if (!ApplyPlatform(options)) return UsageStatus;
    MapScene::LocationService::Reset();
    if (options.location) {
        const auto fix = ParseLocation(*options.location);
        if (!fix) {
            std::cerr << "--location: not LAT,LON[,ALT]: " << *options.location << "\n";
            return 1;
        }
        MapScene::LocationService::SetEnabledByUser(true);
        MapScene::LocationService::SetFix(Tessel::Optional<MapScene::LocationFix>::CreateSome(*fix));
    }
    if (options.dataDir) Application::SetPersistentDataPath(*options.dataDir);
    // Playing the authoring editor, the app is also the editor's update loop: the network rounds,
    // which the Invoker leaves to the editor there, run in every frame.
    if (Application::isEditor())
        FrameLoop::AddHook(FramePhase::NetworkCompletions, [] { Service::Network::Invoker::Execute(); });
    if (options.headless && options.screenshot) {
        std::cerr << "--screenshot needs the window; run without --headless (under Xvfb when there is no display)\n";
        return UsageStatus;
    }
    std::vector<UiStep> script;
    if (options.uiScript) {
        try {
            script = UiScript::Load(*options.uiScript);
        } catch (const UiScriptError& error) {
            std::cerr << error.what() << "\n";
            return 1;
        }
    }
    Desktop::DesktopBackend window;
    if (!options.headless && !window.Open()) {
        std::cerr << window.error() << "\n";
        return 1;
    }
    if (options.headless && options.realClock) {
        const Desktop::DesktopConfig desktop;
        FrameLoop::SetRealClock(true);
        FrameLoop::SetTargetFrameRate(desktop.targetFrameRate);
        FrameLoop::SetMaximumStepSeconds(desktop.maximumStepSeconds);
    }
    if (options.screenshot) {
        window.RequestScreenshot(*options.screenshot,
                                 options.frames.value_or(std::numeric_limits<std::int64_t>::max()));
    }

    options.networkSettings.ConfigureHttpClient();
    Scenes::RegisterToolboxScenes(options.networkSettings, Scenes::ParseDesktopFrameSource(options.frameSource));
    if (options.registerJobScenes) options.registerJobScenes();
    if (!SceneManager::IsSceneRegistered(options.scene)) {
        std::cerr << "--scene: no scene named \"" << options.scene
                  << "\"; one of: " << Listed(SceneManager::RegisteredScenes()) << "\n";
        return UsageStatus;
    }
    if (!SceneManager::LoadScene(options.scene)) {
        std::cerr << "the scene \"" << options.scene << "\" cannot be opened\n";
        return 1;
    }
    std::optional<UiScriptRunner> runner;
    if (options.uiScript) {
        UiScriptRunnerOptions run{.name = *options.uiScript, .progress = &std::cerr, .dump = DumpText};
        if (window.isOpen()) {
            run.screenshot = [&window](const std::filesystem::path& file, std::string* reason) {
                return window.SaveScreenshot(file, reason);
            };
        }
        if (EditorServices* editor = EditorDelegate::Services()) {
            run.fileChoice = [editor](const std::filesystem::path& file) {
                editor->QueueFilePanelReply(file.string());
            };
        }
        runner.emplace(std::move(script), std::move(run));
        runner->Start();
    }
    if (options.frames) {
        FrameLoop::Run(*options.frames);
    } else {
        FrameLoop::Run();
    }
    int status = 0;
    if (runner) {
        runner->Stop();
        if (runner->failure()) {
            std::cerr << *runner->failure() << "\n";
            status = 1;
        } else if (const auto step = runner->currentStep()) {
            std::cerr << *options.uiScript << ":" << step->line << ": " << step->Describe()
                      << ": the run ended before the step was done\n";
            status = 1;
        }
    }
    if (options.screenshot) {
        // Without --frames (or when the loop ended early) the picture is the state at exit.
        std::string reason;
        if (window.screenshotPending() && !window.SaveScreenshot(*options.screenshot, &reason)) {
            std::cerr << "cannot write the screenshot " << *options.screenshot << ": " << reason << "\n";
            status = 1;
        } else if (window.screenshotFailure()) {
            std::cerr << "cannot write the screenshot " << *options.screenshot << ": " << *window.screenshotFailure()
                      << "\n";
            status = 1;
        }
    }
    if (options.dumpUi) {
        std::cout << DumpText() << "\n";
    }
    window.Close();
    Engine::Reset();
    return status;
}

}  // namespace Tessel::Vela::Toolbox::App
