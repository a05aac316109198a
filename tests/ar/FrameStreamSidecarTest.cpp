// The sidecar as the frame player reads it: the members it uses, optional readings, clear errors.
#include "ArTestSupport.h"

#include "ar/recording/FrameStreamSidecar.h"
#include "base/AtomicFile.h"

#include <gtest/gtest.h>

namespace Tessel::AR {
namespace {

// Parses sidecar JSON given as literals and checks what the frame player would get from it.
// Optional readings come back as none when they are left out or null, while wrong types and
// impossible values throw a SidecarError that names the member. ReadingsFor then finds the entry
// that applies to a frame time. Only the last test touches the disk, to tell a missing file from a
// damaged one.
TEST(FrameStreamSidecarTest, ReadsPlatformDeviceAndEveryEntryWithItsOptionalReadings) {
    // The record form the record toolbar writes: 9-digit floats, 17-digit doubles, empty optionals left out.
    const auto sidecar = FrameStreamSidecar::Parse(
        R"({"application":{"product":"Vela Toolbox","engineVersion":"2021.3","platform":"Android","tesselOpticVersion":"4.7.0",)"
        R"("tesselOpticPluginVersion":"4.7.0+3479.29312eeb","toolVersion":"2.7.0+3479.29312eeb"},)"
        R"("device":{"vioDevice":"ARCore","operatingSystem":"Android OS 12","processorCount":8},)"
        R"("deviceInput":[{"frameTimestamp":1234.5678901234567},)"
        R"({"frameTimestamp":1234.6012234567891,"location":{"latitude":31.230400000000001,"longitude":121.4737,)"
        R"("altitude":10.5,"horizontalAccuracy":4,"verticalAccuracy":6},"accelerometer":{"x":0.100000001,"y":-0.980000019,)"
        R"("z":1.5E-07,"timestamp":1234.6012234567891}}]})");
    EXPECT_EQ(sidecar.platform, Tessel::Optional<std::string>(std::string("Android")));
    EXPECT_EQ(sidecar.vioDevice, Tessel::Optional<std::string>(std::string("ARCore")));
    ASSERT_EQ(sidecar.entries.size(), 2u);
    EXPECT_EQ(sidecar.entries[0].frameTimestamp, 1234.5678901234567);
    EXPECT_TRUE(sidecar.entries[0].accelerometer.OnNone());
    EXPECT_TRUE(sidecar.entries[0].location.OnNone());
    const SensorReadings& second = sidecar.entries[1];
    ASSERT_TRUE(second.accelerometer.OnSome());
    EXPECT_EQ(second.accelerometer.Value().x, 0.1f);
    EXPECT_EQ(second.accelerometer.Value().y, -0.98f);
    EXPECT_EQ(second.accelerometer.Value().z, 1.5e-7f);
    ASSERT_TRUE(second.location.OnSome());
    EXPECT_EQ(second.location.Value().latitude, 31.2304);
    EXPECT_EQ(second.location.Value().horizontalAccuracy, 4.0);
    EXPECT_TRUE(second.location.Value().hasAltitude);
}

TEST(FrameStreamSidecarTest, AnEmptyRecordAndNullMembersGiveNothing) {
    // A null device counts the same as one that was left out: it is no error, and the members
    // below it are none.
    const auto empty =
        FrameStreamSidecar::Parse(R"({"application":{"platform":"LinuxEditor"},"device":null,"deviceInput":[]})");
    EXPECT_EQ(empty.platform, Tessel::Optional<std::string>(std::string("LinuxEditor")));
    EXPECT_TRUE(empty.vioDevice.OnNone());
    EXPECT_TRUE(empty.entries.empty());
    const auto nulls =
        FrameStreamSidecar::Parse(R"({"deviceInput":[{"frameTimestamp":1,"location":null,"accelerometer":null}]})");
    // The entry itself stays, because it has a timestamp; only its readings are none.
    ASSERT_EQ(nulls.entries.size(), 1u);
    EXPECT_TRUE(nulls.entries[0].location.OnNone());
}

TEST(FrameStreamSidecarTest, BadContentIsRejectedNamingTheMember) {
    // Pairs a bad input with a piece of text that its error must contain. The piece is usually the
    // path of the member, with array positions counted from zero: a bad value in the second entry
    // is reported under deviceInput[1].
    struct Case {
        const char* json;
        const char* fragment;
    } cases[] = {
        {"", "not valid JSON"},
        {"{\"deviceInput\":[", "not valid JSON"},
        {"[1,2]", "(root)"},
        {R"({"deviceInput":{}})", "deviceInput"},
        {R"({"deviceInput":[{"frameTimestamp":"soon"}]})", "deviceInput[0].frameTimestamp"},
        {R"({"deviceInput":[{},{"accelerometer":{"x":true}}]})", "deviceInput[1].accelerometer.x"},
        {R"({"device":{"vioDevice":7}})", "device.vioDevice"},
        // Readings the tracker could not send: beyond the float range, a fix off the earth, a number
        // too large for a double.
        {R"({"deviceInput":[{"accelerometer":{"z":-1e39}}]})", "deviceInput[0].accelerometer.z is -1e+39, beyond"},
        {R"({"deviceInput":[{},{},{"location":{"latitude":90.001}}]})", "deviceInput[2].location.latitude"},
        {R"({"deviceInput":[{"location":{"longitude":-180.5}}]})", "not from -180 to 180 degrees"},
        {R"({"deviceInput":[{"frameTimestamp":1e999}]})", "not valid JSON"},
    };
    // The two oversized numbers fail at different stages. 1e39 fits a double but not a float,
    // whose largest value is about 3.4e38, so the error can name the member; 1e999 does not even
    // fit a double and is rejected as JSON.
    for (const Case& c : cases) {
        try {
            FrameStreamSidecar::Parse(c.json);
            // Records the failure without leaving the loop, so the remaining cases still run. Only
            // SidecarError is caught below; any other exception type fails the test.
            ADD_FAILURE() << c.json << " was accepted";
        } catch (const SidecarError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << c.json << ": " << e.what();
        }
    }
}

TEST(FrameStreamSidecarTest, ReadingsForAFrameAreItsOwnOrElseTheLatestBefore) {
    // The entries are deliberately out of order, 3, 1, 2, so a lookup that relied on their order
    // in the file would return the wrong one.
    FrameStreamSidecar sidecar = FrameStreamSidecar::Parse(
        R"({"deviceInput":[{"frameTimestamp":3.0},{"frameTimestamp":1.0},{"frameTimestamp":2.0}]})");
    // Before the earliest entry there is nothing to fall back on, and the result is null. Callers
    // have to check it before use.
    EXPECT_EQ(sidecar.ReadingsFor(0.5), nullptr);
    EXPECT_EQ(sidecar.ReadingsFor(1.0)->frameTimestamp, 1.0);
    // 2.5 lies between two entries and takes the earlier one; readings from 3.0 would come from
    // after the frame.
    EXPECT_EQ(sidecar.ReadingsFor(2.5)->frameTimestamp, 2.0);
    EXPECT_EQ(sidecar.ReadingsFor(99.0)->frameTimestamp, 3.0);
}

TEST(FrameStreamSidecarTest, AMissingFileIsAFileNotFoundErrorAndThePathIsTheStreamsPlusJson) {
    Testing::TestFolder folder;
    const auto stream = folder / "walk1.tfs";
    // The ending is added to the full file name and does not replace .tfs, which would have given
    // walk1.json.
    EXPECT_EQ(FrameStreamSidecar::PathFor(stream), folder / "walk1.tfs.json");
    try {
        FrameStreamSidecar::Load(FrameStreamSidecar::PathFor(stream));
        ADD_FAILURE() << "a missing sidecar was read";
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    // The text breaks off in the middle of an entry. The file now exists, so loading has to fail
    // with the content error and no longer with the file error above, which lets a caller tell the
    // two apart.
    Engine::WriteFileAtomically(FrameStreamSidecar::PathFor(stream),
                                std::string_view("{\"deviceInput\":[{\"frameTimestamp\":"));
    EXPECT_THROW(FrameStreamSidecar::Load(FrameStreamSidecar::PathFor(stream)), SidecarError);
}

}  // namespace
}  // namespace Tessel::AR
