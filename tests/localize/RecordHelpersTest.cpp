// Helpers of the result texts and records: Indent, ServerSuffix, the rotation of intrinsics, file
// stamps, the device and application records.
#include "ar/runtime/Engine.h"
#include "localize/Util.h"
#include "localize/data/Application.h"
#include "localize/data/Device.h"
#include "localize/data/DeviceInput.h"
#include "localize/data/IntrinsicsRotation.h"
#include "localize/data/LocalTimeStamp.h"
#include "localize/data/StringExtensions.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonWriter.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Validation::Data {
namespace {

// Pins the exact texts and numbers that small helpers contribute to results and records. The plain
// TEST cases hand values straight to a helper, while the DeviceRecordTest cases read process-wide
// engine state, so it matters whether a setter runs before or after the first Device is built.
// Records are compared as whole JSON texts, which makes the order of their members part of the
// expectation.
TEST(IndentTest, PutsATabBeforeEveryLine) {
    EXPECT_EQ(StringExtensions::Indent(""), "\t");
    EXPECT_EQ(StringExtensions::Indent("a"), "\ta");
    EXPECT_EQ(StringExtensions::Indent("a\nb"), "\ta\n\tb");
    // A trailing newline opens one more, empty line, and that line gets its tab as well. In the
    // same way the empty text counts as one line.
    EXPECT_EQ(StringExtensions::Indent("a\n"), "\ta\n\t");
    EXPECT_EQ(StringExtensions::Indent("\n\n"), "\t\n\t\n\t");
    EXPECT_EQ(StringExtensions::Indent("\tx"), "\t\tx");
}

TEST(ServerSuffixTest, ShortensAddressesOfTheLocalizationDomain) {
    const std::string domain = VELA_LOCALIZATION_DOMAIN;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://cls-api." + domain, "<cls-api>"},
        {"https://cls-api." + domain + "/loc?x=1", "<cls-api>/loc?x=1"},
        {"https://clsv-api." + domain + "/a", "<clsv-api>/a"},
        {"https://clsv2-api." + domain + "/a", "<clsv2-api>/a"},
        {"https://cls123-api." + domain, "<cls123-api>"},
        {"https://cls-api." + domain + ":8443/a", "<cls-api>:8443/a"},
        {"https://cls-api." + domain + "x/a", "<cls-api>x/a"},  // only the start is matched
        // Unchanged:
        {"http://cls-api." + domain + "/a", "http://cls-api." + domain + "/a"},
        {"https://CLS-api." + domain, "https://CLS-api." + domain},
        {"https://clsvv-api." + domain, "https://clsvv-api." + domain},
        {"https://cls2v-api." + domain, "https://cls2v-api." + domain},
        {"https://cls-api.other.example/a", "https://cls-api.other.example/a"},
        {"https://xcls-api." + domain, "https://xcls-api." + domain},
        {"https://cls-api", "https://cls-api"},
        {"", ""},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(Util::ServerSuffix(address, domain), expected) << address;
}

TEST(ServerSuffixTest, FollowsTheDomainItIsGiven) {
    EXPECT_EQ(Util::ServerSuffix("https://cls-api.loc.test/x", "loc.test"), "<cls-api>/x");
    // The macro is joined to its neighbours as a string literal, so it must stay a literal and not
    // become a variable. An address of the built-in domain is left alone when another domain is
    // passed.
    EXPECT_EQ(Util::ServerSuffix("https://cls-api." VELA_LOCALIZATION_DOMAIN "/x", "loc.test"),
              "https://cls-api." VELA_LOCALIZATION_DOMAIN "/x");
    // The domain is literal text, not a pattern.
    EXPECT_EQ(Util::ServerSuffix("https://cls-api.locxtest/x", "loc.test"), "https://cls-api.locxtest/x");
}

struct RotationCase {
    std::int32_t rotate;
    std::array<std::int32_t, 2> size;
    std::array<float, 2> focal;
    std::array<float, 2> principal;
};

// At 90 degrees size and focal length swap their axes, and the principal point (300, 200) becomes
// (480 - 200, 300) = (280, 300). At -90 it becomes (200, 640 - 300) = (200, 340), and at 180 both
// coordinates are mirrored to (340, 280). Angles are not normalized: 270 and -180 count as no
// rotation. Exact float comparison works because these are whole numbers.
TEST(IntrinsicsRotationTest, OnlyNinetyMinusNinetyAndOneEightyChangeValues) {
    const CameraIntrinsics camera{{640, 480}, {500.0f, 510.0f}, {300.0f, 200.0f}};
    const RotationCase cases[] = {
        {90, {480, 640}, {510.0f, 500.0f}, {280.0f, 300.0f}},  {-90, {480, 640}, {510.0f, 500.0f}, {200.0f, 340.0f}},
        {180, {640, 480}, {500.0f, 510.0f}, {340.0f, 280.0f}}, {0, {640, 480}, {500.0f, 510.0f}, {300.0f, 200.0f}},
        {270, {640, 480}, {500.0f, 510.0f}, {300.0f, 200.0f}}, {-180, {640, 480}, {500.0f, 510.0f}, {300.0f, 200.0f}},
        {45, {640, 480}, {500.0f, 510.0f}, {300.0f, 200.0f}},
    };
    for (const RotationCase& c : cases) {
        EXPECT_EQ(RotateSize(camera, c.rotate), c.size) << c.rotate;
        EXPECT_EQ(RotateFocalLength(camera, c.rotate), c.focal) << c.rotate;
        EXPECT_EQ(RotatePrincipalPoint(camera, c.rotate), c.principal) << c.rotate;
    }
}

TEST(LocalTimeStampTest, FormatsFileStampsAndClockTimes) {
    using namespace std::chrono;
    // Built from local_days, without any time zone conversion, so the expected text does not
    // depend on the zone of the machine.
    const LocalTime time = local_days(year{2024} / May / 1) + hours(14) + minutes(3) + seconds(7) + milliseconds(123);
    EXPECT_EQ(FormatFileStamp(time), "2024-05-01_14-03-07.123");
    EXPECT_EQ(FormatClockTime(time), "14:03:07.123");
    EXPECT_EQ(FormatFileStamp(ZeroLocalTime()), "0001-01-01_00-00-00.000");
    EXPECT_EQ(FormatClockTime(ZeroLocalTime()), "00:00:00.000");
    const LocalTime late =
        local_days(year{2023} / December / 31) + hours(23) + minutes(59) + seconds(59) + milliseconds(9);
    // Milliseconds are padded to three digits: 9 gives ".009".
    EXPECT_EQ(FormatFileStamp(late), "2023-12-31_23-59-59.009");
}

TEST(LocalTimeStampTest, FileStampsReadBackToTheirTime) {
    using namespace std::chrono;
    const LocalTime time = local_days(year{2024} / May / 1) + hours(14) + minutes(3) + seconds(7) + milliseconds(123);
    EXPECT_EQ(ParseFileStamp(FormatFileStamp(time)), time);
    EXPECT_EQ(ParseFileStamp("2024-05-01_14-03-07.123_2"), time);  // a second record of that millisecond
    const LocalTime late =
        local_days(year{2023} / December / 31) + hours(23) + minutes(59) + seconds(59) + milliseconds(9);
    EXPECT_EQ(ParseFileStamp("2023-12-31_23-59-59.009"), late);
    for (const char* text :
         {"", "1234.567", "2024-05-01_14-03-07", "2024-05-01_14-03-07.12x", "2024-05-01 14-03-07.123",
          "2024-05-01_14-03-07.123_", "2024-05-01_14-03-07.123x", "2024-02-30_14-03-07.123", "2024-05-01_24-03-07.123",
          "2024-05-01_14-60-07.123", "2024-13-01_14-03-07.123"}) {
        EXPECT_FALSE(ParseFileStamp(text).has_value()) << text;
    }
}

class DeviceRecordTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
    Testing::PosedPhone phone{folder.path()};
};

TEST_F(DeviceRecordTest, AndroidModelCarriesTheCachedBuildSuffix) {
    // This Device has to be built before the build facts change below, because building it is what
    // fills the cached suffix.
    const Device first("ARCore");
    EXPECT_EQ(first.deviceModel, "Xiaomi 2211133C (Device = fuxi, Model = 2211133C)");
    EXPECT_EQ(first.processorFrequency, 2841);
    // The cache is filled once per process: later changes of the build facts are not seen.
    Engine::AndroidBuild::Set({"other", "X"});
    EXPECT_EQ(Device("ARCore").deviceModel, first.deviceModel);
    EXPECT_EQ(Device::AndroidBuildSuffix(), " (Device = fuxi, Model = 2211133C)");
}

// The failure message takes the place of the whole suffix and is appended as it is. The regular
// suffix brings its own leading space, so here the message touches the model name. The suffix must
// not be cached yet when this test starts, or the failure would not show.
TEST_F(DeviceRecordTest, FailedBuildLookupCachesTheFailureMessage) {
    Engine::AndroidBuild::SetLookupFailure("no build class");
    EXPECT_EQ(Device("ARCore").deviceModel, "Xiaomi 2211133Cno build class");
}

TEST_F(DeviceRecordTest, OtherPlatformsHaveNoSuffix) {
    // Switched before the Device is built, since the suffix is added according to the platform.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::LinuxPlayer);
    EXPECT_EQ(Device("CameraDevice").deviceModel, "Xiaomi 2211133C");
    EXPECT_EQ(Device::AndroidBuildSuffix(), "");
}

TEST(DeviceNameTest, VioDeviceNameDropsTheSdkPrefixAndFrameSource) {
    EXPECT_EQ(Device::VioDeviceName("tessel.ARCoreFrameSource"), "ARCore");
    EXPECT_EQ(Device::VioDeviceName("tessel.MotionTrackerFrameSource"), "MotionTracker");
    // Both trailing occurrences of "FrameSource" are dropped, not just one. The prefix, in
    // contrast, is removed only at the very start, which is why "my.tessel." stays in a case
    // below.
    EXPECT_EQ(Device::VioDeviceName("tessel.NrealFrameSourceFrameSource"), "Nreal");
    EXPECT_EQ(Device::VioDeviceName("EngineARFrameSource"), "EngineAR");
    EXPECT_EQ(Device::VioDeviceName("my.tessel.CameraDeviceFrameSource"), "my.tessel.CameraDevice");
    EXPECT_EQ(Device::VioDeviceName(""), "-");
}

TEST_F(DeviceRecordTest, ApplicationRecordOfTheRunningApp) {
    const Application application(true);
    // The engine version is asked for at run time and spliced between the raw strings, so a new
    // engine library does not break this expectation.
    EXPECT_EQ(ToRecordJson(application),
              R"({"product":"VelaToolbox","engineVersion":"2022.3.9f1","platform":"Android","tesselOpticVersion":")" +
                  AR::Engine::versionString() +
                  R"(","tesselOpticPluginVersion":"4.7.0+3479.29312eeb","toolVersion":"2.7.0+3479.29312eeb"})");
}

TEST(DeviceInputTest, EntryWithoutReadingsHasOnlyTheTimestamp) {
    const DeviceInput input(2.5, Tessel::Optional<AR::AccelerometerResult>::CreateNone(),
                            Tessel::Optional<AR::LocationResult>::CreateNone());
    // An empty reading leaves out its member altogether; it is not written as null.
    EXPECT_EQ(ToRecordJson(input), R"({"frameTimestamp":2.5})");
}

TEST(DeviceInputTest, LocationReadingKeepsItsFiveNumbers) {
    const DeviceInput input(
        1, Tessel::Optional<AR::AccelerometerResult>::CreateNone(),
        Tessel::Optional<AR::LocationResult>::CreateSome({1.5, -2.5, 3, 4, 5, false, false, false}));
    EXPECT_EQ(ToRecordJson(input), R"({"frameTimestamp":1,"location":{"latitude":1.5,"longitude":-2.5,"altitude":3,)"
                                   R"("horizontalAccuracy":4,"verticalAccuracy":5}})");
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
