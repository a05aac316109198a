#include "localize/Config.h"

#include "engine/platform/Application.h"
#include "base/AtomicFile.h"
#include "base/Log.h"
#include "localize/data/LocalTimeStamp.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <system_error>

namespace Tessel::Vela::Validation {

namespace {

std::unique_ptr<Config>& CachedInstance() {
    static std::unique_ptr<Config> instance;
    return instance;
}

std::optional<std::filesystem::path>& FixedPath() {
    static std::optional<std::filesystem::path> settingsPath;
    return settingsPath;
}

// Moves an unusable settings file to a name of its own beside it, so that it survives the next Save.
void SetAside(const std::filesystem::path& file) {
    // Taken once, so the names tried differ by the counter alone: ".unreadable-S", then
    // ".unreadable-S-1" up to ".unreadable-S-99".
    const std::string stamp = Data::FormatFileStamp(Data::LocalNow());
    std::error_code error;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path aside = file;
        aside += attempt == 0 ? fmt::format(".unreadable-{}", stamp) : fmt::format(".unreadable-{}-{}", stamp, attempt);
        // A rename can replace an existing file, so a taken name is skipped to keep what was set
        // aside earlier.
        if (std::filesystem::exists(aside, error)) continue;
        std::filesystem::rename(file, aside, error);
        if (!error) {
            Engine::Log::Warning("Config: the unreadable settings file was kept as '{}'", aside.string());
        } else {
            Engine::Log::Warning("Config: could not keep the unreadable settings file aside: {}", error.message());
        }
        return;
    }
    Engine::Log::Warning("Config: could not find a free name to keep the unreadable settings file '{}'", file.string());
}

}  // namespace

Config Config::FromText(std::string_view text) { return Data::FromRecordJson<Config>(text); }

std::string Config::ToText() const { return Data::ToRecordJson(*this); }

Config Config::Load(const std::filesystem::path& file) {
    std::error_code error;
    // exists() follows links and reports a dangling one as missing; the second test counts it as
    // present, so it goes through the failed read and is set aside.
    const bool present = std::filesystem::exists(file, error) || std::filesystem::is_symlink(file, error);
    if (!present) return Config();

    std::string reason;
    const std::optional<std::string> text = Engine::ReadFile(file, &reason);
    if (!text) {
        Engine::Log::Warning("Config: the settings file cannot be read ({}); using the initial settings", reason);
        SetAside(file);
        return Config();
    }
    try {
        return FromText(*text);
    } catch (const Data::RecordJsonError& decodeError) {
        Engine::Log::Warning("Config: the settings file '{}' cannot be decoded ({}); using the initial settings",
                             file.string(), decodeError.what());
        SetAside(file);
        return Config();
    }
}

const std::filesystem::path& Config::path() {
    auto& fixed = FixedPath();
    if (!fixed) fixed = Engine::Application::persistentDataPath() / "VelaStudio" / "toolbox";
    return *fixed;
}

Config& Config::Instance() {
    auto& instance = CachedInstance();
    if (!instance) instance = std::make_unique<Config>(Load(path()));
    return *instance;
}

// The target is path(), even for a record that came from Load with another file.
void Config::Save() const { Engine::WriteFileAtomically(path(), ToText()); }

// References handed out earlier by Instance() and path() dangle after this call, so callers must
// fetch them again.
void Config::ResetInstance() {
    CachedInstance().reset();
    FixedPath().reset();
}

}  // namespace Tessel::Vela::Validation
