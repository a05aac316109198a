// The picture of the frame a stream shows at a time, as `tfs frame` writes it: the frame chosen by
// time, a PNG of its size, and a clear refusal (never a crash) for a stream without frames or a frame
// whose picture does not decode.
#include "ArTestSupport.h"

#include "ar/synth/SyntheticRecording.h"
#include "ar/tfs/TfsFramePicture.h"
#include "ar/tfs/TfsWriter.h"
#include "base/AtomicFile.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Tessel::AR::Tfs {
namespace {

// Each test writes a small stream into a temporary folder, opens it with TfsReader and passes the
// reader to WriteFramePicture, then looks at the file that results. The first test uses a
// synthetic recording and decodes the PNG again. The second builds its streams by hand with
// TfsWriter, which must be closed before the reader opens the same path.
TEST(TfsFramePictureTest, WritesTheFrameShownAtThatTimeAsAPng) {
    Testing::TestFolder folder;
    Synth::SyntheticOptions options;
    options.width = 64;
    options.height = 48;
    options.framesPerSecond = 10;
    options.seconds = 1.0;
    Synth::SyntheticRecording::Write(folder / "walk.tfs", options);
    const TfsReader reader(folder / "walk.tfs");
    const WrittenFramePicture written = WriteFramePicture(reader, 0.35, folder / "frame.png");
    // The expected index comes from the reader's own lookup, so the picture writer and the reader
    // are held to the same rule for a time that need not fall exactly on a frame.
    EXPECT_EQ(written.index, reader.FrameAtTime(0.35));
    EXPECT_EQ(written.timestamp, reader.ReadFrame(written.index).timestamp);
    EXPECT_EQ(written.width, 64);
    EXPECT_EQ(written.height, 48);
    const auto bytes = Engine::ReadFile(folder / "frame.png");
    ASSERT_TRUE(bytes.has_value());
    // Starting at 1 by 1 means the size checks below can pass only if LoadImage took 64 by 48 from
    // the decoded file.
    Engine::Texture2D picture(1, 1);
    ASSERT_TRUE(picture.LoadImage(std::vector<std::uint8_t>(bytes->begin(), bytes->end())));
    EXPECT_EQ(picture.width(), 64);
    EXPECT_EQ(picture.height(), 48);
}

TEST(TfsFramePictureTest, AStreamWithoutFramesOrAFrameWithoutAPictureIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        // An empty outer list gives a stream without frames, while {{}} gives one frame whose
        // image has zero bytes.
        std::vector<std::vector<std::uint8_t>> images;  // one frame each
        const char* reason;
    };
    const Case cases[] = {
        {"no frames", {}, "the stream has no frames"},
        {"not a picture", {{1, 2, 3}}, "frame 0 has no readable image"},
        {"no picture bytes", {{}}, "frame 0 has no readable image"},
    };
    for (const Case& c : cases) {
        Testing::TestFolder folder;
        {
            TfsWriter writer(folder / "s.tfs", StreamHeader{});
            double timestamp = 1;
            for (const auto& image : c.images) {
                FrameRecord frame;
                frame.timestamp = timestamp++;
                frame.imageWidth = 4;
                frame.imageHeight = 4;
                frame.imageBytes = std::make_shared<const std::vector<std::uint8_t>>(image);
                ASSERT_TRUE(writer.WriteFrame(frame)) << c.name;
            }
            writer.Close();
        }
        const TfsReader reader(folder / "s.tfs");
        try {
            (void)WriteFramePicture(reader, 0, folder / "frame.png");
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": written";
        } catch (const FramePictureError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.name << ": " << error.what();
        }
        // A refusal must not leave a partial file behind.
        EXPECT_FALSE(std::filesystem::exists(folder / "frame.png")) << c.name;
    }
}

}  // namespace
}  // namespace Tessel::AR::Tfs
