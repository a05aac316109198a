// The toolbox settings: initial values, lazy loading, forgiving decoding, keeping a bad file aside and
// atomic saving.
#include "localize/Config.h"

#include "base/Log.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Validation {
namespace {

// The exact text of an unchanged Config, member order included. Floats are written with up to nine
// significant digits, so 0.85f appears as 0.850000024.
constexpr const char* initialSettings =
    R"({"tfsPath":"","tvmAlpha":0.850000024,"eToggle":false,"eIdentifier":"","firstUse":true,"ocKey":"",)"
    R"("occlusion":false,"occlusionRadius":0,"arengine":0,"arkitarcore":0,"androidar":0,"autoFocus":true})";

class ConfigTest : public ::testing::Test {
protected:
    ConfigTest() { Config::ResetInstance(); }
    ~ConfigTest() override { Config::ResetInstance(); }

    std::filesystem::path SettingsFile() const { return folder / "VelaStudio" / "toolbox"; }
    // Creates the parent folder first, since before the first save it need not exist.
    void WriteSettings(const std::string& text) const {
        std::filesystem::create_directories(SettingsFile().parent_path());
        Testing::WriteWholeFile(SettingsFile(), text);
    }
    // Lists the names of bad files that were moved aside; the result is empty when the settings
    // folder does not exist yet.
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> aside;
        if (!std::filesystem::exists(SettingsFile().parent_path())) return aside;
        for (const auto& name : Testing::FolderEntries(SettingsFile().parent_path())) {
            if (name.starts_with("toolbox.unreadable-")) aside.push_back(name);
        }
        return aside;
    }

    Testing::TemporaryFolder folder;
    Testing::PosedPhone phone{folder.path()};
};

TEST_F(ConfigTest, NeverChangedSettingsAreWrittenExactly) { EXPECT_EQ(Config().ToText(), initialSettings); }

TEST_F(ConfigTest, PathIsInThePersistentDataFolder) { EXPECT_EQ(Config::path(), SettingsFile()); }

TEST_F(ConfigTest, PathIsFixedAtFirstUse) {
    const std::filesystem::path first = Config::path();
    // The path was fixed by the call above, so this change shows only after ResetInstance.
    Engine::Application::SetPersistentDataPath(folder / "elsewhere");
    EXPECT_EQ(Config::path(), first);
    Config::ResetInstance();
    EXPECT_EQ(Config::path(), folder / "elsewhere" / "VelaStudio" / "toolbox");
}

TEST_F(ConfigTest, MissingFileGivesInitialValuesAndIsNotCreatedUntilSave) {
    Config& config = Config::Instance();
    EXPECT_EQ(config, Config());
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    config.Save();
    EXPECT_EQ(Testing::ReadWholeFile(SettingsFile()), initialSettings);
}

TEST_F(ConfigTest, InstanceIsCachedAndChangesAreSavedOnlyOnRequest) {
    Config& config = Config::Instance();
    config.eToggle = true;
    config.eIdentifier = "alice";
    // The same address shows that no second load replaced the changed values, which so far exist
    // only in memory.
    EXPECT_EQ(&Config::Instance(), &config);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    config.Save();
    // Dropping the instance forces a new load, so the values below come from the file.
    Config::ResetInstance();
    EXPECT_TRUE(Config::Instance().eToggle);
    EXPECT_EQ(Config::Instance().eIdentifier, "alice");
}

TEST_F(ConfigTest, FileWithOneMemberKeepsEveryOtherInitialValue) {
    WriteSettings(R"({"firstUse":false})");
    const Config& config = Config::Instance();
    EXPECT_FALSE(config.firstUse);
    EXPECT_EQ(config.tvmAlpha, 0.85f);
    EXPECT_TRUE(config.autoFocus);
    // Comparing whole objects also covers the members not checked one by one.
    Config expected;
    expected.firstUse = false;
    EXPECT_EQ(config, expected);
}

TEST_F(ConfigTest, ExtraMemberIsReadWithoutErrorAndDroppedAtSave) {
    // 0.5 is exact in binary and is therefore written back without extra digits.
    WriteSettings(R"({"tvmAlpha":0.5,"legacy":{"a":[1]},"arengine":2})");
    Config& config = Config::Instance();
    EXPECT_EQ(config.tvmAlpha, 0.5f);
    EXPECT_EQ(config.arengine, 2);
    config.Save();
    const std::string saved = Testing::ReadWholeFile(SettingsFile());
    EXPECT_EQ(saved.find("legacy"), std::string::npos);
    EXPECT_NE(saved.find(R"("tvmAlpha":0.5,)"), std::string::npos);
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(ConfigTest, UndecodableFileGivesInitialValuesAndIsKeptAside) {
    // In turn: an object cut off midway, an array instead of an object, a member of the wrong type
    // and an empty file. The first holds a readable firstUse of false before the cut, yet the
    // result must equal Config(), so nothing decoded before the error may remain.
    for (const std::string& bad : {std::string(R"({"firstUse":false,"tfsPath":"/a)"), std::string("[]"),
                                   std::string(R"({"occlusionRadius":"big"})"), std::string()}) {
        Config::ResetInstance();
        // Clears what the last round kept, so that the count of one below belongs to this round.
        for (const auto& name : AsideFiles()) std::filesystem::remove(SettingsFile().parent_path() / name);
        WriteSettings(bad);
        // The capture has to exist before Instance is called, because loading is what logs the
        // warning.
        Engine::LogCapture log;
        Config& config = Config::Instance();
        EXPECT_EQ(config, Config()) << bad;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "cannot be decoded")) << bad;
        ASSERT_EQ(AsideFiles().size(), 1u) << bad;
        const auto aside = SettingsFile().parent_path() / AsideFiles().front();
        EXPECT_EQ(Testing::ReadWholeFile(aside), bad);

        config.Save();  // the next save leaves the kept file alone
        EXPECT_EQ(Testing::ReadWholeFile(aside), bad);
        EXPECT_EQ(Testing::ReadWholeFile(SettingsFile()), initialSettings);
    }
}

TEST_F(ConfigTest, UnreadableSettingsPathGivesInitialValues) {
    std::filesystem::create_directories(SettingsFile());  // a folder where the file should be
    Engine::LogCapture log;
    EXPECT_EQ(Config::Instance(), Config());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "cannot be read"));
    // The folder itself is moved aside, which frees the path for the file that Save writes next.
    EXPECT_EQ(AsideFiles().size(), 1u);
    Config::Instance().Save();
    EXPECT_EQ(Testing::ReadWholeFile(SettingsFile()), initialSettings);
}

TEST_F(ConfigTest, SaveReplacesTheFileAtomically) {
    WriteSettings(initialSettings);
    Config& config = Config::Instance();
    config.tfsPath = "/data/walk1.tfs";
    config.tvmAlpha = 0.1f;
    config.Save();
    // The settings file must be alone in its folder: no temporary file from the save and nothing
    // kept aside.
    EXPECT_EQ(Testing::FolderEntries(SettingsFile().parent_path()), std::vector<std::string>{"toolbox"});
    // 0.1f has no exact binary form, so nine digits give 0.100000001.
    EXPECT_NE(Testing::ReadWholeFile(SettingsFile()).find(R"("tfsPath":"/data/walk1.tfs","tvmAlpha":0.100000001,)"),
              std::string::npos);
}

}  // namespace
}  // namespace Tessel::Vela::Validation
