#include "engine/platform/AndroidBuild.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SystemInfo.h"

#include <gtest/gtest.h>

namespace Tessel::Engine {
namespace {

class PlatformServicesTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has ended the test early, so overrides do not leak into the next
    // one.
    void TearDown() override { ResetPlatformServices(); }
};

TEST_F(PlatformServicesTest, AutoRotationResolvesFromScreenShape) {
    Screen::SetOrientation(ScreenOrientation::AutoRotation);
    Screen::SetSize(1080, 2340);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_TRUE(Screen::isPortrait());
    // The same AutoRotation request now resolves the other way because 2340 x 1080 is wider than
    // tall. The request itself stays readable through requestedOrientation.
    Screen::SetSize(2340, 1080);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::requestedOrientation(), ScreenOrientation::AutoRotation);
    // An explicit orientation wins over the shape: the screen is still 2340 x 1080, yet it counts
    // as portrait.
    Screen::SetOrientation(ScreenOrientation::PortraitUpsideDown);
    EXPECT_TRUE(Screen::isPortrait());
}

TEST_F(PlatformServicesTest, SafeAreaFollowsScreenUntilSet) {
    Screen::SetSize(1080, 2340);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1080, 2340}));
    Screen::SetSafeArea(Rect{0, 100, 1080, 2140});
    // An explicit safe area is neither rescaled nor clipped on resize: it stays 1080 wide on a
    // screen now 1000 wide. Setting nullopt makes it follow the screen again.
    Screen::SetSize(1000, 2000);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 100, 1080, 2140}));
    Screen::SetSafeArea(std::nullopt);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 1000, 2000}));
}

TEST_F(PlatformServicesTest, ResetRestoresScreenDefaults) {
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    Screen::SetAutorotateToPortraitUpsideDown(false);
    Screen::SetSize(10, 20);
    // TearDown calls this again, so a reset has to be repeatable.
    ResetPlatformServices();
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
    EXPECT_TRUE(Screen::autorotateToPortraitUpsideDown());
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
}

TEST_F(PlatformServicesTest, SystemInfoReadsTheMachineAndHonoursOverrides) {
    EXPECT_FALSE(SystemInfo::operatingSystem().empty());
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(SystemInfo::operatingSystem().rfind("Linux", 0), 0u) << SystemInfo::operatingSystem();
    EXPECT_GE(SystemInfo::processorCount(), 1);
    EXPECT_GT(SystemInfo::systemMemorySize(), 0);
    EXPECT_FALSE(SystemInfo::deviceName().empty());
    const auto id = SystemInfo::deviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 40u);
    // The identifier must be the same on repeated reads, not generated per call.
    EXPECT_EQ(id, SystemInfo::deviceUniqueIdentifier());

    SystemInfo::SetDeviceModel("Pixel 7");
    SystemInfo::SetSystemMemorySize(7680);
    EXPECT_EQ(SystemInfo::deviceModel(), "Pixel 7");
    EXPECT_EQ(SystemInfo::systemMemorySize(), 7680);
    SystemInfo::Reset();
    EXPECT_NE(SystemInfo::deviceModel(), "Pixel 7");
}

TEST_F(PlatformServicesTest, AndroidBuildFailsUntilSet) {
    try {
        AndroidBuild::Read();
        // FAIL returns from the test after recording the failure, so a Read that does not throw
        // cannot pass unnoticed.
        FAIL() << "no Android build information here";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("android.os.Build"), std::string::npos);
    }
    AndroidBuild::Set({"oriole", "Pixel 6"});
    EXPECT_EQ(AndroidBuild::Read(), (AndroidBuildInfo{"oriole", "Pixel 6"}));
    // The failure takes precedence over the build information set just before, so Read throws
    // again.
    AndroidBuild::SetLookupFailure("permission denied");
    EXPECT_THROW(AndroidBuild::Read(), std::runtime_error);
}

TEST_F(PlatformServicesTest, KeyDownLastsOneFrameAndHeldUntilRelease) {
    Input::PressKey(KeyCode::Space);
    EXPECT_FALSE(Input::GetKey(KeyCode::Space)) << "events apply at the next frame";
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::anyKeyDown());
    // With no new events the key stays held, but its down edge lasted just the one frame.
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    Input::ReleaseKey(KeyCode::Space);
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(PlatformServicesTest, TapWithinOneFrameIsStillSeen) {
    // Both events arrive before one BeginFrame. Applying both at once would hide the tap, so the
    // release is held back: down reads true in the first frame and up in the second.
    Input::PressMouseButton(1);
    Input::ReleaseMouseButton(1);
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButtonUp(1));
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(PlatformServicesTest, OutOfRangeButtonsAndKeysReadFalse) {
    // Neither event may register anywhere, which the anyKey check below confirms; reading index -1
    // must also give false.
    Input::PressMouseButton(7);
    Input::PressKey(KeyCode::None);
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButton(-1));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    EXPECT_FALSE(Input::anyKey());
}

}  // namespace
}  // namespace Tessel::Engine
