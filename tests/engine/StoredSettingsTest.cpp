#include "engine/platform/Application.h"
#include "base/AtomicFile.h"
#include "base/Log.h"
#include "engine/platform/StoredSettings.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace Tessel::Engine {
namespace {

class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Application::SetPersistentDataPath(folder.path()); }
    // Runs before the folder members are destroyed, so the application stops pointing at the
    // directory before it is deleted.
    void TearDown() override { Application::Reset(); }

    // Points the settings elsewhere and back so that the next read loads the file again.
    void Reload() {
        Application::SetPersistentDataPath(other.path());
        // The result does not matter; the lookup makes the store notice the other folder. Without
        // it, the path would be back at its old value before the next read and nothing would be
        // reloaded.
        StoredSettings::HasKey("x");
        Application::SetPersistentDataPath(folder.path());
    }

    Testing::TemporaryFolder folder;
    Testing::TemporaryFolder other;
};

TEST_F(StoredSettingsTest, ValuesSurviveAReload) {
    StoredSettings::SetString("Username", "tester \"quoted\" \u4e2d\u6587");
    StoredSettings::SetInt("count", -42);
    // A whole-number float is the awkward case: written as a bare 1 it could be mistaken for an
    // int on reading. The 0.85f below needs enough digits to come back as exactly the same float.
    StoredSettings::SetFloat("ratio", 1.0f);
    StoredSettings::SetFloat("alpha", 0.85f);
    // Save is not called first, so the setters alone have to get the values to disk.
    Reload();
    EXPECT_EQ(StoredSettings::GetString("Username"), "tester \"quoted\" \u4e2d\u6587");
    EXPECT_EQ(StoredSettings::GetInt("count"), -42);
    EXPECT_EQ(StoredSettings::GetFloat("ratio"), 1.0f);
    EXPECT_EQ(StoredSettings::GetFloat("alpha"), 0.85f);
    EXPECT_TRUE(StoredSettings::HasKey("ratio"));
}

TEST_F(StoredSettingsTest, WrongTypeOrMissingKeyGivesDefault) {
    StoredSettings::SetString("name", "12");
    StoredSettings::SetInt("number", 12);
    // Types are not converted in either direction: the text "12" does not become an int, and the
    // int 12 is not even widened to a float.
    EXPECT_EQ(StoredSettings::GetInt("name", 7), 7);
    EXPECT_EQ(StoredSettings::GetString("number", "none"), "none");
    EXPECT_EQ(StoredSettings::GetFloat("number", 2.5f), 2.5f);
    EXPECT_EQ(StoredSettings::GetString("missing", "fallback"), "fallback");
    EXPECT_FALSE(StoredSettings::HasKey("missing"));
}

TEST_F(StoredSettingsTest, DeleteKeyIsPersisted) {
    StoredSettings::SetString("Password", "old entry");
    StoredSettings::SetString("Username", "u");
    StoredSettings::DeleteKey("Password");
    Reload();
    EXPECT_FALSE(StoredSettings::HasKey("Password"));
    EXPECT_EQ(StoredSettings::GetString("Username"), "u");
    // Searches the raw file, because a deleted value must be gone from disk and not merely hidden
    // from lookups.
    EXPECT_EQ(ReadFile(StoredSettings::FilePath())->find("old entry"), std::string::npos);
}

TEST_F(StoredSettingsTest, EachDataFolderHasItsOwnSettings) {
    StoredSettings::SetInt("level", 3);
    Application::SetPersistentDataPath(other.path());
    EXPECT_FALSE(StoredSettings::HasKey("level"));
    Application::SetPersistentDataPath(folder.path());
    EXPECT_EQ(StoredSettings::GetInt("level"), 3);
}

TEST_F(StoredSettingsTest, CorruptFileIsKeptAsideAndSettingsStartEmpty) {
    // JSON that breaks off inside a string, as a partly written file would.
    const std::string corrupt = "{\"Username\": \"half";
    WriteFileAtomically(folder / StoredSettings::FileName, corrupt);
    Reload();
    // Loading waits for the first lookup after Reload, so the capture must exist before HasKey to
    // see the error.
    LogCapture capture;
    EXPECT_FALSE(StoredSettings::HasKey("Username"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "not valid"));
    EXPECT_EQ(ReadFile(folder.path() / (std::string(StoredSettings::FileName) + ".corrupt")), corrupt);

    StoredSettings::SetString("Username", "fresh");
    Reload();
    EXPECT_EQ(StoredSettings::GetString("Username"), "fresh");
}

TEST_F(StoredSettingsTest, UnsupportedEntriesAreSkippedOthersKept) {
    // The array and the boolean have no matching value type here, and 99999999999 is above the
    // 32-bit int limit of 2147483647, so it is skipped rather than cut down to fit.
    WriteFileAtomically(folder / StoredSettings::FileName,
                        std::string_view(R"({"a":[1,2],"b":"kept","c":true,"d":99999999999,"e":5})"));
    Reload();
    EXPECT_FALSE(StoredSettings::HasKey("a"));
    EXPECT_FALSE(StoredSettings::HasKey("c"));
    EXPECT_FALSE(StoredSettings::HasKey("d"));
    EXPECT_EQ(StoredSettings::GetString("b"), "kept");
    EXPECT_EQ(StoredSettings::GetInt("e"), 5);
}

TEST_F(StoredSettingsTest, SaveReportsAnUnwritableFolder) {
    // An ordinary file stands where the folder should be, so nothing can be created beneath it,
    // even by a user who ignores permission bits.
    WriteFileAtomically(folder / "blocker", std::string_view("file"));
    Application::SetPersistentDataPath(folder / "blocker");
    LogCapture capture;
    StoredSettings::SetInt("x", 1);  // kept in memory even though it cannot be written
    EXPECT_EQ(StoredSettings::GetInt("x"), 1);
    EXPECT_FALSE(StoredSettings::Save());
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "could not be saved"));
}

}  // namespace
}  // namespace Tessel::Engine
