#include "engine/platform/ProtectedStore.h"

#include "engine/platform/Application.h"
#include "base/Log.h"

#include <libsecret/secret.h>

#include <atomic>

namespace Tessel::Engine {

namespace {

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "com.tessel.vela.toolbox.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"installation", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

std::atomic<bool> lastAnswered{true};
std::atomic<bool> warned{false};

// Records the outcome of a call; a failure is warned about once (without any value).
bool Outcome(GError* error) {
    if (!error) {
        lastAnswered = true;
        return true;
    }
    lastAnswered = false;
    if (!warned.exchange(true))
        Log::Warning("No protected credential storage (Secret Service) answered: {}; passwords are not remembered",
                     error->message);
    g_error_free(error);
    return false;
}

std::string Installation() { return Application::persistentDataPath().string(); }

}  // namespace

std::optional<std::string> ProtectedStore::Get(const std::string& key) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "installation", Installation().c_str(), "key",
                                               key.c_str(), nullptr);
    if (!Outcome(error) || !value) return std::nullopt;
    std::string result(value);
    secret_password_free(value);
    return result;
}

bool ProtectedStore::Set(const std::string& key, const std::string& value) {
    GError* error = nullptr;
    const std::string label = "Vela Toolbox " + key;
    const gboolean stored =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &error,
                                   "installation", Installation().c_str(), "key", key.c_str(), nullptr);
    return Outcome(error) && stored;
}

void ProtectedStore::Delete(const std::string& key) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "installation", Installation().c_str(), "key", key.c_str(),
                               nullptr);
    Outcome(error);
}

bool ProtectedStore::available() { return lastAnswered; }

}  // namespace Tessel::Engine
