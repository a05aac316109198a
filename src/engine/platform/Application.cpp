#include "engine/platform/Application.h"

#include "base/Version.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace Tessel::Engine {

namespace {

struct ApplicationState {
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::optional<std::filesystem::path> persistentDataPath;  // empty: derived from productName
    std::string productName = "Vela Toolbox";
    std::string companyName = "Tessel";
    std::string version = Tessel::Vela::Build::ProductVersion;
    std::string engineVersion = "Tessel Engine 1.0.0";
    std::string identifier = "com.tessel.vela.toolbox";
};

// Function-local so that code running during static initialisation of other files sees defaults.
struct Shared {
    std::mutex mutex;
    ApplicationState values;
};
Shared& SharedState() {
    static Shared shared;
    return shared;
}
std::atomic<bool> quitFlag{false};

template <typename T> T Read(T ApplicationState::*member) {
    auto& shared = SharedState();
    std::lock_guard lock(shared.mutex);
    return shared.values.*member;
}

template <typename T> void Store(T ApplicationState::*member, T value) {
    auto& shared = SharedState();
    std::lock_guard lock(shared.mutex);
    shared.values.*member = std::move(value);
}

}  // namespace

RuntimePlatform Application::platform() { return Read(&ApplicationState::platform); }
bool Application::isEditor() { return IsEditorPlatform(platform()); }
bool Application::isMobilePlatform() {
    const auto current = platform();
    return current == RuntimePlatform::Android || current == RuntimePlatform::IPhonePlayer;
}

std::filesystem::path Application::persistentDataPath() {
    auto& shared = SharedState();
    std::lock_guard lock(shared.mutex);
    if (shared.values.persistentDataPath) return *shared.values.persistentDataPath;
    return DefaultPersistentDataPath(shared.values.productName);
}

std::string Application::productName() { return Read(&ApplicationState::productName); }
std::string Application::companyName() { return Read(&ApplicationState::companyName); }
std::string Application::version() { return Read(&ApplicationState::version); }
std::string Application::engineVersion() { return Read(&ApplicationState::engineVersion); }
std::string Application::identifier() { return Read(&ApplicationState::identifier); }

void Application::SetPlatform(RuntimePlatform value) { Store(&ApplicationState::platform, value); }
void Application::SetPersistentDataPath(const std::filesystem::path& path) {
    auto& shared = SharedState();
    std::lock_guard lock(shared.mutex);
    if (path.empty())
        shared.values.persistentDataPath.reset();
    else
        shared.values.persistentDataPath = path;
}
void Application::SetProductName(const std::string& name) { Store(&ApplicationState::productName, name); }
void Application::SetCompanyName(const std::string& name) { Store(&ApplicationState::companyName, name); }
void Application::SetVersion(const std::string& text) { Store(&ApplicationState::version, text); }
void Application::SetEngineVersion(const std::string& text) { Store(&ApplicationState::engineVersion, text); }
void Application::SetIdentifier(const std::string& text) { Store(&ApplicationState::identifier, text); }

void Application::Quit() {
    quitFlag.store(true);
    FrameLoop::Quit();
}
bool Application::quitRequested() { return quitFlag.load(); }

void Application::Reset() {
    {
        auto& shared = SharedState();
        std::lock_guard lock(shared.mutex);
        shared.values = ApplicationState{};
    }
    quitFlag.store(false);
}

std::filesystem::path Application::DefaultPersistentDataPath(const std::string& productName) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute())
        return std::filesystem::path(dataHome) / productName;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / productName;
    return std::filesystem::temp_directory_path() / productName;
}

namespace {
// Every engine reset (each test's EngineScope) restores the defaults.
const ResetHandlerRegistration resetRegistration{[] { Application::Reset(); }};
}  // namespace

}  // namespace Tessel::Engine
