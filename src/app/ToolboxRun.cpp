#include "app/ToolboxRun.h"

#include "app/CommandFailure.h"
#include "app/SizeText.h"

#include "ar/session/DiagnosticsController.h"
#include "base/JsonWriter.h"
#include "base/Log.h"
#include "desktop/DesktopBackend.h"
#include "desktop/panels/DesktopEditorServices.h"
#include "engine/platform/Application.h"
#include "engine/render/Material.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiDump.h"
#include "engine/ui/UiScriptRunner.h"
#include "mapscene/LocationService.h"
#include "mapscene/LocationText.h"
#include "primitives/EditorDelegate.h"
#include "scenes/ToolboxScenes.h"
#include "service/Network/Invoker.h"
#include "service/account/GlobalConfig.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace Tessel::Vela::Toolbox::App {

using namespace Engine;

namespace {

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

void ApplyPlatform(const ToolboxOptions& options) {
    if (!options.platform) return;
    auto platform = ParseRuntimePlatform(*options.platform);
    if (!platform) throw CommandUsageError("--platform: " + PlatformProblem(*options.platform));
    Application::SetPlatform(*platform);
}

// "LAT,LON[,ALT]" as a fix of a phone outdoors: 5 m across, 3 m in height.
std::optional<MapScene::LocationFix> ParseLocation(const std::string& text) {
    const auto location = MapScene::ParseLocationText(text, MapScene::AltitudeIs::Optional);
    if (!location) return std::nullopt;
    MapScene::LocationFix fix;
    fix.latitude = static_cast<float>(location->latitude);
    fix.longitude = static_cast<float>(location->longitude);
    fix.altitude = static_cast<float>(location->altitude);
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

// Uses the parser that RunToolbox uses, so the argument check and the run agree on which texts are
// locations.
bool IsLocationText(const std::string& text) { return ParseLocation(text).has_value(); }

std::shared_ptr<EditorServices> MakeDesktopEditor(std::vector<std::filesystem::path> folders) {
    auto editor = std::make_shared<Engine::Desktop::DesktopEditorServices>(std::move(folders));
    editor->RegisterMaterial("TVMMesh", [] { return std::make_shared<Engine::Material>("Tessel/TVMMesh"); });
    return editor;
}

std::optional<std::pair<int, int>> ParseWindowSize(const std::string& text, std::string* problem) {
    const std::optional<std::pair<int, int>> size = ParseSize(text);
    const Desktop::DesktopConfig defaults;
    const int shortSide = size ? std::min(size->first, size->second) : 0;
    const int longSide = size ? std::max(size->first, size->second) : 0;
    if (size && shortSide >= defaults.minimumShortSide && longSide >= defaults.minimumLongSide) return size;
    if (problem) {
        *problem = fmt::format("must be WIDTHxHEIGHT of at least {}x{} or {}x{}, not {}", defaults.minimumShortSide,
                               defaults.minimumLongSide, defaults.minimumLongSide, defaults.minimumShortSide, text);
    }
    return std::nullopt;
}

std::string PlatformProblem(const std::string& name) {
    if (ParseRuntimePlatform(name)) return {};
    std::vector<std::string> names;
    for (RuntimePlatform platform : AllRuntimePlatforms()) names.emplace_back(ToString(platform));
    return "unknown platform " + name + "; one of: " + Listed(names);
}

void RunToolbox(const ToolboxOptions& options) {
    Engine::Reset();
    ApplyPlatform(options);
    MapScene::LocationService::Reset();
    if (options.location) {
        const auto fix = ParseLocation(*options.location);
        if (!fix) throw CommandFailure("--location: not LAT,LON[,ALT]: " + *options.location);
        MapScene::LocationService::SetEnabledByUser(true);
        MapScene::LocationService::SetFix(Tessel::Optional<MapScene::LocationFix>::CreateSome(*fix));
    }
    if (options.dataDir) Application::SetPersistentDataPath(*options.dataDir);
    // Playing the editor, the app has its services (file panels, assets) unless the job brought its own.
    struct OwnEditor {
        bool installed = false;
        ~OwnEditor() {
            if (installed) EditorDelegate::Install(nullptr);
        }
    } ownEditor;
    if (Application::isEditor() && EditorDelegate::Services() == nullptr) {
        std::error_code ignored;
        EditorDelegate::Install(MakeDesktopEditor({Application::persistentDataPath() / "VelaStudio" / "FrameStream",
                                                   std::filesystem::current_path(ignored)}));
        ownEditor.installed = true;
    }
    // Playing the authoring editor, the app is also the editor's update loop: the network rounds,
    // which the Invoker leaves to the editor there, run in every frame.
    if (Application::isEditor())
        FrameLoop::AddHook(FramePhase::NetworkCompletions, [] { Service::Network::Invoker::Execute(); });
    if (options.headless && options.screenshot)
        throw CommandUsageError(
            "--screenshot needs the window; run without --headless (under Xvfb when there is no display)");
    std::vector<UiStep> script;
    if (options.uiScript) {
        try {
            script = UiScript::Load(*options.uiScript);
        } catch (const UiScriptError& error) {
            throw CommandFailure(error.what());
        }
    }
    Desktop::DesktopConfig windowConfig;
    if (options.window) std::tie(windowConfig.width, windowConfig.height) = *options.window;
    Desktop::DesktopBackend window(windowConfig);
    if (!options.headless && !window.Open()) throw CommandFailure(window.error());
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
        throw CommandUsageError("--scene: no scene named \"" + options.scene +
                                "\"; one of: " + Listed(SceneManager::RegisteredScenes()));
    }
    if (!SceneManager::LoadScene(options.scene))
        throw CommandFailure("the scene \"" + options.scene + "\" cannot be opened");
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
    // What went wrong during the run, reported once the window is closed and the engine reset.
    std::vector<std::string> failures;
    if (runner) {
        runner->Stop();
        if (runner->failure()) {
            failures.push_back(*runner->failure());
        } else if (const auto step = runner->currentStep()) {
            failures.push_back(*options.uiScript + ":" + std::to_string(step->line) + ": " + step->Describe() +
                               ": the run ended before the step was done");
        }
    }
    if (options.screenshot) {
        // Without --frames (or when the loop ended early) the picture is the state at exit.
        std::string reason;
        if (window.screenshotPending() && !window.SaveScreenshot(*options.screenshot, &reason)) {
            failures.push_back("cannot write the screenshot " + *options.screenshot + ": " + reason);
        } else if (window.screenshotFailure()) {
            failures.push_back("cannot write the screenshot " + *options.screenshot + ": " +
                               *window.screenshotFailure());
        }
    }
    if (options.dumpUi) {
        std::cout << DumpText() << "\n";
    }
    if (options.beforeExit) {
        if (std::optional<std::string> lost = options.beforeExit()) failures.push_back(*lost);
    }
    window.Close();
    Engine::Reset();
    if (!failures.empty()) {
        std::string message;
        for (const std::string& failure : failures) message += (message.empty() ? "" : "\n") + failure;
        throw CommandFailure(message);
    }
}

}  // namespace Tessel::Vela::Toolbox::App
