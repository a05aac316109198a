#include "mapscene/LocationManager.h"

#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

namespace Tessel::MapScene {
namespace {

using Engine::GameObject;

const LocationFix Fix{31.2304f, 121.4737f, 4.5f, 3.0f, 6.0f, 1700000000.0};

class LocationManagerTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the manager already exists when the platform is set.
    // The iOS tests override the platform at the top of their bodies, before they call
    // SetLocationPermission.
    void SetUp() override {
        Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
        LocationService::SetFix(Optional<LocationFix>::CreateSome(Fix));
    }

    Engine::EngineScope engine;
    LocationManager* manager = GameObject::Create("Locations")->AddComponent<LocationManager>();
};

TEST_F(LocationManagerTest, NothingStartsBeforeThePermissionIsSettled) {
    LocationService::SetEnabledByUser(true);
    // Switching off and on forces another enable with location already on, and even that must not
    // start the service while the permission is open.
    manager->SetEnabled(false);
    manager->SetEnabled(true);
    EXPECT_EQ(LocationService::startCount(), 0);
    EXPECT_TRUE(manager->IsPermissionGranted.OnNone());
    EXPECT_TRUE(manager->CurrentResult().OnNone());
}

TEST_F(LocationManagerTest, GrantedPermissionStartsTheServiceAndGivesFixes) {
    LocationService::SetEnabledByUser(true);
    manager->SetLocationPermission(true);
    EXPECT_TRUE(manager->isStarted());
    EXPECT_EQ(manager->IsPermissionGranted, Optional<bool>::CreateSome(true));
    EXPECT_EQ(LocationService::startCount(), 1);
    // The test passes neither number; the manager supplies both when it starts the service.
    EXPECT_EQ(LocationService::lastDesiredAccuracy(), 10.0f);
    EXPECT_EQ(LocationService::lastUpdateDistance(), 3.0f);
    ASSERT_TRUE(manager->CurrentResult().OnSome());
    EXPECT_EQ(manager->CurrentResult().Value(), Fix);

    // The user switching location off hides the fix although the service still runs.
    LocationService::SetEnabledByUser(false);
    EXPECT_TRUE(manager->CurrentResult().OnNone());
}

TEST_F(LocationManagerTest, WaitsForTheUserToSwitchLocationOn) {
    manager->SetLocationPermission(true);  // granted, but location is off
    EXPECT_FALSE(manager->isStarted());
    // Waiting must not count as starting: the start count stays at 0 however many frames pass with
    // location off.
    Engine::FrameLoop::Run(3);
    EXPECT_FALSE(manager->isStarted());
    EXPECT_EQ(LocationService::startCount(), 0);

    LocationService::SetEnabledByUser(true);
    // The manager notices the switch by checking as frames run, so the start needs frame steps
    // rather than another call.
    Engine::FrameLoop::Run(2);
    EXPECT_TRUE(manager->isStarted());
    EXPECT_EQ(manager->IsPermissionGranted, Optional<bool>::CreateSome(true));
    EXPECT_EQ(LocationService::startCount(), 1);
    EXPECT_TRUE(manager->CurrentResult().OnSome());
}

TEST_F(LocationManagerTest, RefusedPermissionKeepsTheServiceStopped) {
    LocationService::SetEnabledByUser(false);
    manager->SetLocationPermission(false);
    // 400 frames at 60 a second are about 6.7 s.
    Engine::FrameLoop::Run(400);  // well past the 5 s answer time
    EXPECT_EQ(manager->IsPermissionGranted, Optional<bool>::CreateSome(false));
    EXPECT_FALSE(manager->isStarted());
    EXPECT_TRUE(manager->CurrentResult().OnNone());
}

TEST_F(LocationManagerTest, AnUnknownPermissionIsRefusedAfterFiveSecondsWithoutLocation) {
    // None means that no answer is known, which differs from a refusal. It stays None until the
    // time is up and only then turns into false.
    manager->SetLocationPermission(Optional<bool>::CreateNone());
    Engine::FrameLoop::Run(60 * 4);  // 4 s
    EXPECT_TRUE(manager->IsPermissionGranted.OnNone());
    // Together with the 240 frames before, this makes 360 frames, or 6 s.
    Engine::FrameLoop::Run(60 * 2);  // past 5 s
    EXPECT_EQ(manager->IsPermissionGranted, Optional<bool>::CreateSome(false));
    // The check goes on: switching location on later still starts the provider.
    LocationService::SetEnabledByUser(true);
    Engine::FrameLoop::Run(2);
    EXPECT_EQ(manager->IsPermissionGranted, Optional<bool>::CreateSome(true));
    EXPECT_TRUE(manager->isStarted());
}

// Follows the start count through the whole cycle: the grant is start 1, enabling again is start
// 2, and the resume is start 3.
TEST_F(LocationManagerTest, DisableAndPauseStopTheServiceEnableAndResumeStartIt) {
    LocationService::SetEnabledByUser(true);
    manager->SetLocationPermission(true);
    ASSERT_EQ(LocationService::status(), LocationServiceStatus::Running);

    manager->SetEnabled(false);
    EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
    manager->SetEnabled(true);
    EXPECT_EQ(LocationService::status(), LocationServiceStatus::Running);
    EXPECT_EQ(LocationService::startCount(), 2);

    manager->OnApplicationPause(true);
    EXPECT_TRUE(manager->isPaused());
    EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
    // Enabling while paused does nothing.
    manager->SetEnabled(false);
    // The manager is enabled again but still paused, so the count stays at 2 and the start is left
    // to the resume.
    manager->SetEnabled(true);
    EXPECT_EQ(LocationService::startCount(), 2);
    manager->OnApplicationPause(false);
    EXPECT_EQ(LocationService::status(), LocationServiceStatus::Running);
    EXPECT_EQ(LocationService::startCount(), 3);
}

TEST_F(LocationManagerTest, ResumeOfADisabledProviderDoesNotStartIt) {
    LocationService::SetEnabledByUser(true);
    manager->SetLocationPermission(true);
    manager->SetEnabled(false);
    manager->OnApplicationPause(true);
    // Resuming restarts the service only for a manager that is enabled, so a disabled one stays
    // stopped.
    manager->OnApplicationPause(false);
    EXPECT_EQ(LocationService::status(), LocationServiceStatus::Stopped);
}

TEST_F(LocationManagerTest, OnIosTheFirstStartChecksWhetherTheServiceRuns) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    LocationService::SetEnabledByUser(true);
    // Passing false shows that the argument does not decide on iOS: location is switched on, so
    // the service starts at once.
    manager->SetLocationPermission(false);  // iOS decides by the user's location switch
    EXPECT_TRUE(manager->isStarted());
    // The granted state is read after two frames, once the running service has been checked.
    Engine::FrameLoop::Run(2);
    EXPECT_EQ(manager->IsPermissionGranted, Optional<bool>::CreateSome(true));
}

TEST_F(LocationManagerTest, OnIosLocationOffMeansRefused) {
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    // The mirror case: permission is passed as true, but the location switch has not been turned
    // on, so the result is an immediate refusal without a start.
    manager->SetLocationPermission(true);
    EXPECT_FALSE(manager->isStarted());
    EXPECT_EQ(manager->IsPermissionGranted, Optional<bool>::CreateSome(false));
    EXPECT_EQ(LocationService::startCount(), 0);
}

}  // namespace
}  // namespace Tessel::MapScene
