// Synthetic recordings carry the sidecar the record toolbar writes: the FrameData text, entry for entry
// the generator's readings, which the frame player reads back unchanged.
#include "framestream/record/SyntheticFrameStream.h"

#include "ar/recording/FrameStreamSidecar.h"
#include "ar/tfs/TfsReader.h"
#include "framestream/record/FrameData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonWriter.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Validation::Data {
namespace {

AR::Synth::SyntheticOptions SmallWalk() {
    AR::Synth::SyntheticOptions options;
    options.width = 32;
    options.height = 24;
    options.seconds = 0.5;
    options.renderThreads = 1;
    return options;
}

TEST(SyntheticFrameStreamTest, TheSidecarIsTheRecordTextOfEveryFramesReadings) {
    Testing::TemporaryFolder folder;
    const auto stream = folder / "walk.tfs";
    const AR::Synth::SyntheticResult result = SyntheticFrameStream::Write(stream, SmallWalk());
    ASSERT_TRUE(result.sidecarPath.has_value());
    EXPECT_EQ(*result.sidecarPath, AR::FrameStreamSidecar::PathFor(stream));
    ASSERT_EQ(result.readings.size(), AR::Tfs::TfsReader(stream).frameCount());

    // The same bytes as the record toolbar's FrameData would write for these readings.
    FrameData expected(true);
    expected.device = Device("MotionTracker");
    for (const auto& entry : result.readings) {
        expected.Add(DeviceInput(entry.frameTimestamp, entry.accelerometer, entry.location));
    }
    EXPECT_EQ(Testing::ReadWholeFile(*result.sidecarPath), ToRecordJson(expected));

    // And the frame player's reader gets back exactly what the generator made.
    const AR::FrameStreamSidecar sidecar = AR::FrameStreamSidecar::Load(*result.sidecarPath);
    EXPECT_EQ(sidecar.vioDevice.Value(), "MotionTracker");
    EXPECT_EQ(sidecar.entries, result.readings);
}

TEST(SyntheticFrameStreamTest, WithoutASidecarOnlyTheStreamIsWritten) {
    Testing::TemporaryFolder folder;
    const auto stream = folder / "bare.tfs";
    const AR::Synth::SyntheticResult result = SyntheticFrameStream::Write(stream, SmallWalk(), /*writeSidecar=*/false);
    EXPECT_FALSE(result.sidecarPath.has_value());
    EXPECT_EQ(Testing::FolderEntries(folder.path()), std::vector<std::string>{"bare.tfs"});
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
