// Frame-stream sidecars: the text built entry by entry, the cases of zero and one frame, the device
// captured at the first entry, names and atomic writing.
#include "framestream/record/FrameData.h"

#include "ar/recording/FrameStreamSidecar.h"

#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <regex>

namespace Tessel::Vela::Validation::Data {
namespace {

class FrameDataTest : public ::testing::Test {
protected:
    static DeviceInput Entry(double timestamp, bool withReadings) {
        if (!withReadings) {
            return DeviceInput(timestamp, Tessel::Optional<AR::AccelerometerResult>::CreateNone(),
                               Tessel::Optional<AR::LocationResult>::CreateNone());
        }
        // Almost all numbers differ, so that two swapped fields would show in the text. Without
        // readings both parts are none, and the text then leaves them out.
        return DeviceInput(timestamp, Tessel::Optional<AR::AccelerometerResult>::CreateSome({0.5f, 1, -1, timestamp}),
                           Tessel::Optional<AR::LocationResult>::CreateSome({10, 20, 30, 1, 2, true, true, true}));
    }

    std::string ApplicationJson() const { return ToRecordJson(Application(true)); }

    Testing::TemporaryFolder folder;
    // Built from the folder's path, so it has to stay below the folder.
    Testing::PosedPhone phone{folder.path()};
};

TEST_F(FrameDataTest, NameIsTheLocalTimeStampWithTheStreamExtension) {
    const FrameData data(true);
    EXPECT_TRUE(std::regex_match(data.Name(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.\d{3}\.tfs)")))
        << data.Name();
    EXPECT_TRUE(data.deviceInput.empty());
    EXPECT_TRUE(data.application.has_value());
}

TEST_F(FrameDataTest, RecordingStoppedBeforeTheFirstFrameWritesTheWholeRecord) {
    FrameData data(true);
    data.SetName("walk0.tfs");
    data.device = Device("ARCore");
    const auto path = data.Save(folder.path());
    // The extension is added to the whole name and does not replace .tfs.
    EXPECT_EQ(path, folder / "walk0.tfs.json");
    // With no entry the device is still taken as it stands when Save is called, and the list is
    // written as empty brackets.
    EXPECT_EQ(Testing::ReadWholeFile(path), "{\"application\":" + ApplicationJson() + ",\"device\":" +
                                                ToRecordJson(Device("ARCore")) + ",\"deviceInput\":[]}");
}

TEST_F(FrameDataTest, OneFrameGivesOneEntryAndNoComma) {
    FrameData data(true);
    data.SetName("walk1.tfs");
    data.Add(Entry(0.25, false));
    // The test never makes this folder; Save has to create it.
    const auto path = data.Save(folder / "streams");
    EXPECT_EQ(path, folder / "streams" / "walk1.tfs.json");
    EXPECT_EQ(Testing::ReadWholeFile(path), "{\"application\":" + ApplicationJson() +
                                                ",\"device\":null,\"deviceInput\":[{\"frameTimestamp\":0.25}]}");
}

TEST_F(FrameDataTest, DeviceIsCapturedAsItWasAtTheFirstEntry) {
    FrameData data(true);
    data.SetName("late.tfs");
    data.Add(Entry(1, true));
    data.device = Device("ARCore");  // too late for the text
    data.Add(Entry(2, false));
    data.Add(Entry(3, true));
    ASSERT_EQ(data.deviceInput.size(), 3u);
    const std::string text = Testing::ReadWholeFile(data.Save(folder.path()));
    EXPECT_EQ(text, "{\"application\":" + ApplicationJson() + ",\"device\":null,\"deviceInput\":[" +
                        ToRecordJson(Entry(1, true)) + ",{\"frameTimestamp\":2}," + ToRecordJson(Entry(3, true)) +
                        "]}");
    // Spells out one entry in full, as the check above only compares the writer with itself. The
    // location comes first although the constructor takes it last.
    EXPECT_EQ(ToRecordJson(Entry(1, true)),
              R"({"frameTimestamp":1,"location":{"latitude":10,"longitude":20,"altitude":30,"horizontalAccuracy":1,)"
              R"("verticalAccuracy":2},"accelerometer":{"x":0.5,"y":1,"z":-1,"timestamp":1}})");
}

TEST_F(FrameDataTest, SidecarTextEqualsTheWholeRecordWhenNothingChangedAfterTheFirstEntry) {
    FrameData data(true);
    data.device = Device("Nreal");
    // Entries 0, 2 and 4 carry readings, 1 and 3 do not, so both forms follow each other in either
    // order.
    for (int i = 0; i < 5; ++i) data.Add(Entry(i * 0.033, i % 2 == 0));
    const std::string text = Testing::ReadWholeFile(data.Save(folder.path()));
    // The text grown entry by entry must match the one written from the finished record in a
    // single pass.
    EXPECT_EQ(text, ToRecordJson(data));
    // What the frame player reads back.
    const FrameData back = FromRecordJson<FrameData>(text);
    EXPECT_EQ(back.application->platform, Engine::RuntimePlatform::Android);
    EXPECT_EQ(back.device->vioDevice, "Nreal");
    EXPECT_EQ(back.deviceInput, data.deviceInput);
}

TEST_F(FrameDataTest, TheFramePlayersReaderGetsBackExactlyTheReadingsWritten) {
    std::vector<AR::SensorReadings> entries(3);
    // A third has no exact decimal form, so the text needs enough digits to give back the same
    // double.
    entries[0].frameTimestamp = 100.0 + 1.0 / 3.0;
    entries[1].frameTimestamp = 100.5;
    entries[1].accelerometer = AR::AccelerometerResult{0.1f, -1.0f / 3.0f, 2.5f, 100.5};
    entries[2].frameTimestamp = 101.0;
    entries[2].location = AR::LocationResult{31.123456789012345, 121.5, -3.25, 4.0, 6.0, true, true, true};
    FrameData data(true);
    data.SetName("exact.tfs");
    data.device = Device("MotionTracker");
    // The three entries have no reading, only an accelerometer and only a location, so each part
    // is also read while the other is missing.
    for (const auto& entry : entries) data.Add(DeviceInput(entry.frameTimestamp, entry.accelerometer, entry.location));
    const AR::FrameStreamSidecar back = AR::FrameStreamSidecar::Load(data.Save(folder.path()));
    EXPECT_EQ(back.entries, entries);
    EXPECT_EQ(back.vioDevice.Value(), "MotionTracker");
    EXPECT_EQ(back.platform.Value(), "Android");
}

TEST_F(FrameDataTest, FailedSaveKeepsTheTextForAnotherTry) {
    FrameData data(true);
    data.SetName("retry.tfs");
    data.Add(Entry(1, false));
    Testing::WriteWholeFile(folder / "blocker", "x");
    // "blocker" is a file, so nothing can be saved inside it and Save has to throw.
    EXPECT_ANY_THROW(data.Save(folder / "blocker"));
    // The same object is saved again without a new Add, so the failed try must not have used up
    // the text or closed it twice.
    const std::string text = Testing::ReadWholeFile(data.Save(folder.path()));
    EXPECT_TRUE(text.ends_with("[{\"frameTimestamp\":1}]}")) << text;
    // Nothing else may lie in the folder, such as a half-written file from either try.
    EXPECT_EQ(Testing::FolderEntries(folder.path()), (std::vector<std::string>{"blocker", "retry.tfs.json"}));
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
