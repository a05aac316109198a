// Released handles: counting, sharing, and the misuse checks (double release, use after release).
#include "ar/frames/InputFrame.h"
#include "ar/frames/OutputFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tessel::AR {
namespace {

// Collects misuse reports instead of aborting, for the length of a test.
class MisuseRecorder {
public:
    // SetMisuseHandler hands back the handler it replaces, which the destructor needs. The lambda
    // holds this, so the recorder must stay where it is while installed. Tests declare it before
    // their handles: locals are destroyed in reverse order, so a handle that dies at the end of
    // the test still finds this handler in place.
    MisuseRecorder() {
        previous = HandleDiagnostics::SetMisuseHandler([this](HandleKind kind, std::string_view problem) {
            reports.push_back(std::string(ToString(kind)) + ": " + std::string(problem));
        });
    }
    ~MisuseRecorder() { HandleDiagnostics::SetMisuseHandler(previous); }
    std::vector<std::string> reports;

private:
    HandleDiagnostics::MisuseHandler previous;
};

// A live frame with known values to read back. The picture is 4 by 2 pixels with three bytes per
// pixel, so the vector needs 4 * 2 * 3 = 24 bytes; FromRgb throws std::invalid_argument on a size
// that doesn't match.
std::shared_ptr<const InputFrameData> Frame() {
    auto data = std::make_shared<InputFrameData>();
    data->timestamp = 12.5;
    data->cameraParameters.size = {4, 2};
    data->image = ImageBuffer::FromRgb(4, 2, std::vector<std::uint8_t>(24, 7));
    return data;
}

TEST(HandleTest, EveryHandleTakenIsCountedUntilReleased) {
    const auto before = HandleDiagnostics::Outstanding();
    OutputFrame output(std::make_shared<const OutputFrameData>(OutputFrameData{Frame()}));
    InputFrame input = output.inputFrame();
    Image image = input.image();
    CameraParameters parameters = input.cameraParameters();
    // Output, input, image and parameters make four. The count is shared by the whole process, so
    // the test compares with the value from before instead of with zero.
    EXPECT_EQ(HandleDiagnostics::Outstanding(), before + 4);
    EXPECT_EQ(image.width(), 4);
    EXPECT_EQ(parameters.size().x, 4);
    parameters.Release();
    image.Release();
    input.Release();
    output.Release();
    EXPECT_EQ(HandleDiagnostics::Outstanding(), before);
}

TEST(HandleTest, ReleasingTwiceAndUsingAfterReleaseAreReported) {
    MisuseRecorder misuse;
    InputFrame frame(Frame());
    frame.Release();
    // A second release is reported but doesn't throw, so the test goes on to the read below.
    frame.Release();
    EXPECT_EQ(frame.timestamp(), 12.5);  // the data is still there in optimised builds
    ASSERT_EQ(misuse.reports.size(), 2u);
    EXPECT_EQ(misuse.reports[0], "InputFrame: released twice");
    EXPECT_EQ(misuse.reports[1], "InputFrame: timestamp after release");
}

TEST(HandleTest, AnEmptyHandleIsReportedAndThrowsInsteadOfReadingNothing) {
    MisuseRecorder misuse;
    Image empty;
    EXPECT_THROW(empty.width(), std::logic_error);
    InputFrame moved(Frame());
    InputFrame target = std::move(moved);
    // Moving leaves the source empty, so it fails in the same way as the default-constructed Image
    // above.
    EXPECT_THROW(moved.timestamp(), std::logic_error);  // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_EQ(target.timestamp(), 12.5);
    target.Release();
    // One report comes from the empty image and one from the moved-from frame. Reading and
    // releasing target adds none, because the move carried the live handle over to it.
    ASSERT_EQ(misuse.reports.size(), 2u);
    EXPECT_EQ(misuse.reports[0], "Image: width on an empty handle");
}

TEST(HandleTest, ASharedHandleIsReleasedOnItsOwn) {
    MisuseRecorder misuse;
    InputFrame first(Frame());
    // Share gives a handle with a release state of its own: releasing first must neither end
    // second nor make its later release count as a second one.
    InputFrame second = first.Share();
    first.Release();
    EXPECT_EQ(second.timestamp(), 12.5);
    second.Release();
    EXPECT_TRUE(misuse.reports.empty());
}

TEST(HandleTest, AHandleDestroyedWithoutReleaseIsCountedAsLeaked) {
    const auto leaked = HandleDiagnostics::Leaked(HandleKind::Image);
    const auto outstanding = HandleDiagnostics::Outstanding();
    {
        InputFrame frame(Frame());
        Image image = frame.image();
        // The frame is released properly, so the image is the one handle still open when the block
        // ends. Its destructor raises the leak count for its kind and also takes it off the
        // outstanding count, which is why that total is back at its old value.
        frame.Release();
    }
    EXPECT_EQ(HandleDiagnostics::Leaked(HandleKind::Image), leaked + 1);
    EXPECT_EQ(HandleDiagnostics::Outstanding(), outstanding);
}

TEST(HandleTest, AFrameWithoutImageGivesAnEmptyImageHandle) {
    auto data = std::make_shared<InputFrameData>();
    InputFrame frame(data);
    EXPECT_FALSE(frame.hasImage());
    EXPECT_FALSE(frame.hasCameraParameters());
    Image image = frame.image();
    EXPECT_FALSE(image);
    frame.Release();
}

// The expected back camera angles are sensor minus screen, wrapped into 0 to 359: 90 - 270 = -180
// becomes 180. The front camera adds instead: 270 + 90 = 360 becomes 0.
TEST(HandleTest, ImageOrientationFollowsTheSensorAndTheScreen) {
    struct Case {
        CameraDeviceType type;
        int sensor;
        int screen;
        int expected;
    } cases[] = {
        {CameraDeviceType::Back, 90, 0, 90},    {CameraDeviceType::Back, 90, 90, 0},
        {CameraDeviceType::Back, 90, 270, 180}, {CameraDeviceType::Back, 0, 0, 0},
        {CameraDeviceType::Front, 270, 0, 270}, {CameraDeviceType::Front, 270, 90, 0},
    };
    for (const Case& c : cases) {
        CameraParametersData parameters;
        parameters.cameraDeviceType = c.type;
        parameters.cameraOrientation = c.sensor;
        EXPECT_EQ(parameters.ImageOrientation(c.screen), c.expected) << c.sensor << " " << c.screen;
    }
}

}  // namespace
}  // namespace Tessel::AR
