// The protected credential store against a real Secret Service (gnome-keyring on a private bus), and
// where none answers.
#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "base/Log.h"
#include "engine/platform/ProtectedStore.h"
#include "support/TemporaryFolder.h"
#include "support/SecretServiceSession.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace Tessel::Engine {
namespace {

using Tessel::Testing::TemporaryFolder;

// True when some file under `folder` holds `text`.
bool AnyFileHolds(const std::filesystem::path& folder, const std::string& text) {
    // With an error_code, a folder that cannot be opened gives an empty range, so the answer is
    // false instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(ProtectedStoreTest, KeepsValuesPerInstallationInTheSecretService) {
    EngineScope engine;
    Tessel::Testing::SecretServiceSession keyring;
    TemporaryFolder first, second;
    // The persistent data path tells installations apart, so switching it switches which stored
    // values are visible in the same keyring.
    Application::SetPersistentDataPath(first.path());
    EXPECT_FALSE(ProtectedStore::Get("Password").has_value());
    // The non-ASCII letters check that the value comes back byte for byte.
    ASSERT_TRUE(ProtectedStore::Set("Password", "pässwörd 1"));
    EXPECT_TRUE(ProtectedStore::available());
    EXPECT_EQ(ProtectedStore::Get("Password"), "pässwörd 1");
    // A second Set under the same name replaces the value.
    ASSERT_TRUE(ProtectedStore::Set("Password", "second"));
    EXPECT_EQ(ProtectedStore::Get("Password"), "second");

    Application::SetPersistentDataPath(second.path());
    EXPECT_FALSE(ProtectedStore::Get("Password").has_value());

    // Delete acts on the current installation, so the path must point back at the first folder
    // before the call.
    Application::SetPersistentDataPath(first.path());
    ProtectedStore::Delete("Password");
    EXPECT_FALSE(ProtectedStore::Get("Password").has_value());
    EXPECT_FALSE(AnyFileHolds(keyring.keyringFolder(), "second"));
}

TEST(ProtectedStoreTest, WithoutASecretServiceNothingIsKeptAndOneWarningSaysSo) {
    EngineScope engine;
    Tessel::Testing::SecretServiceSession bus(/*withKeyring=*/false);
    TemporaryFolder data;
    Application::SetPersistentDataPath(data.path());
    // Created before the first store call so that the single expected warning cannot be missed.
    LogCapture log;
    EXPECT_FALSE(ProtectedStore::Set("Password", "hunter2"));
    EXPECT_FALSE(ProtectedStore::available());
    EXPECT_FALSE(ProtectedStore::Get("Password").has_value());
    // Deleting without a service must be harmless, and it must not add a second warning to the
    // count below.
    ProtectedStore::Delete("Password");
    int warnings = 0;
    for (const auto& line : log.lines()) {
        // The refused value must not appear in a log line of any level.
        EXPECT_EQ(line.text.find("hunter2"), std::string::npos);
        if (line.level == LogLevel::Warning && line.text.find("not remembered") != std::string::npos) ++warnings;
    }
    EXPECT_EQ(warnings, 1);
    // A failed Set must not fall back to writing the value in the data folder.
    EXPECT_FALSE(AnyFileHolds(data.path(), "hunter2"));
}

}  // namespace
}  // namespace Tessel::Engine
