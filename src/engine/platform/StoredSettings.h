// StoredSettings: small named values (strings, 32-bit integers, floats) that outlive the process, kept
// in "StoredSettings.json" in the persistent data folder. Every change is written through at once,
// atomically, so nothing set is lost when the process ends; Save() writes again and reports whether
// it worked. A file that cannot be read as settings is moved aside to "StoredSettings.json.corrupt"
// (logged as an error) and the settings start empty. When the persistent data folder changes (a test
// with a fresh folder) the settings of the new folder are loaded on next use. Each key holds one
// value of one type; reading it as another type gives the default. The file is clear text: never
// keep a password, token or secret here. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Tessel::Engine {

class StoredSettings {
public:
    static constexpr const char* FileName = "StoredSettings.json";

    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static bool HasKey(const std::string& key);

    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, std::int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes the file; false (and an error in the log) when it cannot be written.
    static bool Save();

    // The file of the current persistent data folder.
    static std::filesystem::path FilePath();
};

}  // namespace Tessel::Engine
