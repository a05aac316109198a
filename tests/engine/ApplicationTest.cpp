#include "engine/platform/Application.h"
#include "engine/platform/RuntimePlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Tessel::Engine {
namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void TearDown() override { Application::Reset(); }
};

TEST(RuntimePlatformTest, EveryPlatformRoundTripsThroughItsName) {
    // Looping over the full list covers a new platform as soon as AllRuntimePlatforms returns it.
    for (RuntimePlatform platform : AllRuntimePlatforms())
        EXPECT_EQ(ParseRuntimePlatform(ToString(platform)), platform) << ToString(platform);
    EXPECT_EQ(ToString(RuntimePlatform::Android), "Android");
    EXPECT_EQ(ToString(RuntimePlatform::IPhonePlayer), "IPhonePlayer");
    EXPECT_EQ(ToString(RuntimePlatform::LinuxEditor), "LinuxEditor");
}

TEST(RuntimePlatformTest, ParseIsExactAndCaseSensitive) {
    // Near misses: wrong case, empty, trailing space, a shortened name and a number.
    for (const char* text : {"android", "", "Android ", "Linux", "0"})
        EXPECT_EQ(ParseRuntimePlatform(text), std::nullopt) << text;
}

TEST_F(ApplicationTest, EditorFlagFollowsThePlatform) {
    // The default platform is a player, not an editor; the last check of this test names it.
    EXPECT_FALSE(Application::isEditor());
    Application::SetPlatform(RuntimePlatform::LinuxEditor);
    EXPECT_TRUE(Application::isEditor());
    EXPECT_FALSE(Application::isMobilePlatform());
    Application::SetPlatform(RuntimePlatform::Android);
    EXPECT_FALSE(Application::isEditor());
    EXPECT_TRUE(Application::isMobilePlatform());
    Application::Reset();
    EXPECT_EQ(Application::platform(), RuntimePlatform::LinuxPlayer);
}

TEST_F(ApplicationTest, PersistentDataPathIsSettableAndResettable) {
    Application::SetPersistentDataPath("/tmp/vela-data");
    EXPECT_EQ(Application::persistentDataPath(), "/tmp/vela-data");
    // An empty path means a return to the default, which is derived from the product name.
    Application::SetPersistentDataPath({});
    EXPECT_EQ(Application::persistentDataPath(), Application::DefaultPersistentDataPath(Application::productName()));
}

TEST_F(ApplicationTest, DefaultDataPathUsesXdgDataHomeThenHome) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the text getenv points to; savedXdg is later only
    // tested for null.
    const std::string saved = savedXdg ? savedXdg : "";
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(Application::DefaultPersistentDataPath("Product"), "/xdg/data/Product");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/user", 1);
    // The relative XDG_DATA_HOME is ignored, so with HOME at /home/user the result is
    // /home/user/.local/share/Product.
    EXPECT_EQ(Application::DefaultPersistentDataPath("Product"),
              std::filesystem::path(std::getenv("HOME")) / ".local/share/Product");
    if (savedXdg)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(ApplicationTest, QuitRequestIsClearedByReset) {
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::quitRequested());
    Application::Reset();
    EXPECT_FALSE(Application::quitRequested());
}

}  // namespace
}  // namespace Tessel::Engine
