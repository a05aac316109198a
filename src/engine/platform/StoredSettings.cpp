#include "engine/platform/StoredSettings.h"

#include "engine/platform/Application.h"
#include "base/AtomicFile.h"
#include "base/JsonWriter.h"
#include "base/Log.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <variant>

namespace Tessel::Engine {

namespace {

using Value = std::variant<std::int32_t, float, std::string>;

struct SettingsStore {
    std::mutex mutex;
    std::filesystem::path loadedFrom;
    bool loaded = false;
    std::map<std::string, Value> values;
};

SettingsStore& Store() {
    static SettingsStore store;
    return store;
}

std::string FloatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Keeps a float recognisable as one when it reads back ("1" would come back as an integer).
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::string Serialize(const std::map<std::string, Value>& values) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) out += ',';
        first = false;
        out += JsonWriter::Quote(key);
        out += ':';
        if (const auto* number = std::get_if<std::int32_t>(&value))
            out += std::to_string(*number);
        else if (const auto* real = std::get_if<float>(&value))
            out += std::isfinite(*real) ? FloatText(*real) : "null";
        else
            out += JsonWriter::Quote(std::get<std::string>(value));
    }
    out += "}\n";
    return out;
}

// Parses the file content; false when it is not a JSON object.
bool Parse(const std::string& content, std::map<std::string, Value>& values, std::string& problem) {
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (const auto error = parser.parse(content).get_object().get(object)) {
        problem = simdjson::error_message(error);
        return false;
    }
    for (const auto field : object) {
        const std::string key(field.key);
        const auto value = field.value;
        switch (value.type()) {
        case simdjson::dom::element_type::STRING: values[key] = std::string(value.get_string().value_unsafe()); break;
        case simdjson::dom::element_type::INT64: {
            const std::int64_t number = value.get_int64().value_unsafe();
            if (number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max())
                values[key] = static_cast<std::int32_t>(number);
            else
                Log::Warning("Stored setting '{}' is out of the integer range and is ignored", key);
            break;
        }
        case simdjson::dom::element_type::DOUBLE:
            values[key] = static_cast<float>(value.get_double().value_unsafe());
            break;
        default: Log::Warning("Stored setting '{}' has an unsupported type and is ignored", key);
        }
    }
    return true;
}

// Loads the settings of the current data folder when they are not the ones in memory. Caller locks.
void EnsureLoaded(SettingsStore& store) {
    const auto path = StoredSettings::FilePath();
    if (store.loaded && store.loadedFrom == path) return;
    store.values.clear();
    store.loadedFrom = path;
    store.loaded = true;

    std::error_code error;
    if (!std::filesystem::exists(path, error)) return;
    std::string reason;
    const auto content = ReadFile(path, &reason);
    std::string problem;
    if (content && Parse(*content, store.values, problem)) return;
    store.values.clear();
    if (!content) {
        Log::Error("Stored settings could not be read: {}", reason);
        return;
    }
    // Keep the unreadable file for inspection instead of overwriting it with the next change.
    const auto aside = path.string() + ".corrupt";
    std::filesystem::rename(path, aside, error);
    Log::Error("Stored settings file '{}' is not valid ({}); moved to '{}' and starting empty", path.string(), problem,
               aside);
}

bool WriteLocked(SettingsStore& store) {
    try {
        WriteFileAtomically(store.loadedFrom, Serialize(store.values));
        return true;
    } catch (const FileError& error) {
        Log::Error("Stored settings could not be saved: {}", error.what());
        return false;
    }
}

template <typename T> T Get(const std::string& key, T defaultValue) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    EnsureLoaded(store);
    const auto found = store.values.find(key);
    if (found == store.values.end()) return defaultValue;
    if (const auto* value = std::get_if<T>(&found->second)) return *value;
    return defaultValue;
}

void Set(const std::string& key, Value value) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    EnsureLoaded(store);
    store.values[key] = std::move(value);
    WriteLocked(store);
}

}  // namespace

std::filesystem::path StoredSettings::FilePath() { return Application::persistentDataPath() / FileName; }

std::string StoredSettings::GetString(const std::string& key, const std::string& defaultValue) {
    return Get<std::string>(key, defaultValue);
}
std::int32_t StoredSettings::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Get<std::int32_t>(key, defaultValue);
}
float StoredSettings::GetFloat(const std::string& key, float defaultValue) { return Get<float>(key, defaultValue); }

bool StoredSettings::HasKey(const std::string& key) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    EnsureLoaded(store);
    return store.values.contains(key);
}

void StoredSettings::SetString(const std::string& key, const std::string& value) { Set(key, value); }
void StoredSettings::SetInt(const std::string& key, std::int32_t value) { Set(key, value); }
void StoredSettings::SetFloat(const std::string& key, float value) { Set(key, value); }

void StoredSettings::DeleteKey(const std::string& key) {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    EnsureLoaded(store);
    if (store.values.erase(key) > 0) WriteLocked(store);
}

void StoredSettings::DeleteAll() {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    EnsureLoaded(store);
    store.values.clear();
    WriteLocked(store);
}

bool StoredSettings::Save() {
    auto& store = Store();
    std::lock_guard lock(store.mutex);
    EnsureLoaded(store);
    return WriteLocked(store);
}

}  // namespace Tessel::Engine
