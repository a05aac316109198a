// Synthetic recordings: a readable stream with consistent ground truth, and a renderer
// that follows the pinhole convention it documents.
#include "ArTestSupport.h"

#include "ar/frames/ImageBuffer.h"
#include "ar/synth/SyntheticRecording.h"
#include "ar/tfs/TfsReader.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>
#include <gtest/gtest.h>
#include <cstdlib>

namespace Tessel::AR::Synth {
namespace {

// libapriltag exports apriltag_to_image but not image_u8_destroy; the picture is two calloc'd blocks.
void FreeTagImage(image_u8_t* image) {
    // The pixel buffer goes first because its pointer lives in the struct that the next call
    // releases.
    std::free(image->buf);
    std::free(image);
}

// A quaternion and its negative are the same rotation, so the absolute dot is compared with 1.
// That dot is the cosine of half the angle between the rotations, which makes the tolerance loose
// in angle: 1e-4 still admits about 1.6 degrees.
void ExpectNear(const Pose& a, const Pose& b, float tolerance) {
    EXPECT_NEAR(glm::length(a.position - b.position), 0.0f, tolerance);
    EXPECT_NEAR(std::abs(glm::dot(a.rotation, b.rotation)), 1.0f, tolerance);
}

TEST(SyntheticRecordingTest, WritesEveryFrameWithGroundTruthThatAgreesWithTheTrackingPoses) {
    Testing::TestFolder folder;
    SyntheticOptions options;
    options.width = 64;
    options.height = 48;
    options.framesPerSecond = 10;
    options.drift = {0.0f, 0.0f};  // tracking stays aligned with the map
    options.seconds = 1.0;
    const auto path = folder / "synth.tfs";
    const SyntheticResult result = SyntheticRecording::Write(path, options);
    EXPECT_EQ(result.frames, 10u);
    // The duration runs from the first frame to the last, so ten frames at 10 per second span nine
    // gaps of 0.1 s, not the full second asked for.
    EXPECT_NEAR(result.duration, 0.9, 1e-9);

    const Tfs::TfsReader reader(path);
    EXPECT_FALSE(reader.recovered());
    ASSERT_EQ(reader.frameCount(), 10u);
    ASSERT_TRUE(reader.groundTruthHeader().has_value());
    const Pose mapFromTracking = reader.groundTruthHeader()->mapFromTracking;
    EXPECT_EQ(reader.groundTruthHeader()->originLatitude, options.originLatitude);
    for (std::size_t i = 0; i < reader.frameCount(); ++i) {
        SCOPED_TRACE(i);
        const Tfs::FrameRecord frame = reader.ReadFrame(i);
        const auto truth = reader.ReadGroundTruth(i);
        ASSERT_TRUE(truth.has_value());
        EXPECT_EQ(truth->frameIndex, i);
        // Exact equality is meant here: the stream holds the same pose in two records, and nothing
        // is computed between them.
        EXPECT_EQ(truth->trackingPose, frame.cameraPose);
        // With no drift, one fixed transform carries every tracking pose to its map pose. With
        // drift the two would part as the camera walks.
        ExpectNear(mapFromTracking * truth->trackingPose, truth->mapPose, 1e-4f);
        ExpectNear(truth->mapPose, SyntheticCameraPath{}.At(static_cast<double>(i) / 10.0), 1e-5f);
        EXPECT_EQ(frame.timestamp, options.startTimestamp + static_cast<double>(i) / 10.0);
        // The frames at 0.0 s and 0.1 s are expected to be Limited, as while tracking is still
        // settling; from 0.2 s on it is Tracking.
        EXPECT_EQ(frame.trackingStatus, i < 2 ? MotionTrackingStatus::Limited : MotionTrackingStatus::Tracking);
        EXPECT_EQ(frame.intrinsics.width, 64);
        const auto image = ImageBuffer::FromJpeg(frame.imageWidth, frame.imageHeight, frame.imageBytes);
        EXPECT_EQ(image->Rgb().size(), 64u * 48u * 3u);
    }
    // Tracking starts at the first pose, upright: its heading is the camera's first heading.
    const Pose first = reader.ReadFrame(0).cameraPose;
    EXPECT_NEAR(glm::length(first.position), 0.0f, 1e-5f);
    // The camera looks along its own +z, so rotating that axis gives the heading in tracking
    // space.
    const glm::vec3 forward = first.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
    // Only the sideways part has to be zero. A z above 0.9 leaves room for a first pose pitched up
    // or down by up to about 25 degrees.
    EXPECT_GT(forward.z, 0.9f);
}

TEST(SyntheticRecordingTest, EveryFrameHasReadingsAtItsTimestamp) {
    Testing::TestFolder folder;
    SyntheticOptions options;
    options.width = 32;
    options.height = 24;
    options.seconds = 0.5;
    const auto path = folder / "walk.tfs";
    const SyntheticResult result = SyntheticRecording::Write(path, options);
    EXPECT_FALSE(result.sidecarPath.has_value());  // the sidecar record writes sidecars, not this layer
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".json"));
    const Tfs::TfsReader reader(path);
    // Readings and frames are parallel lists, so the loop can use one index for both.
    ASSERT_EQ(result.readings.size(), reader.frameCount());
    for (std::size_t i = 0; i < reader.frameCount(); ++i) {
        const SensorReadings& entry = result.readings[i];
        // The stamps are compared exactly, so a reading can be matched to its frame by timestamp
        // without a tolerance.
        EXPECT_EQ(entry.frameTimestamp, reader.index()[i].timestamp);
        ASSERT_TRUE(entry.accelerometer.OnSome());
        ASSERT_TRUE(entry.location.OnSome());
        // Mostly gravity (1 g) with the sway of walking, pointing down in the world.
        const AccelerometerResult& a = entry.accelerometer.Value();
        EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 1.0, 0.25);
        // The path counts seconds from the start of the walk, while the stamps are offset by
        // startTimestamp, which has to come off first.
        const Pose pose = SyntheticCameraPath{}.At(entry.frameTimestamp - options.startTimestamp);
        // The reading is in the camera's axes; the pose turns it into the world, where y points up
        // and gravity must therefore come out clearly negative.
        EXPECT_LT((pose.rotation * glm::vec3(a.x, a.y, a.z)).y, -0.7f);
        // A thousandth of a degree of latitude is about 111 m, so this checks that the fix lies
        // near the origin, not how precise it is.
        EXPECT_NEAR(entry.location.Value().latitude, options.originLatitude, 1e-3);
    }
}

TEST(SyntheticRecordingTest, APointProjectsToThePixelThatSeesIt) {
    // Camera at the room centre looking at the +z wall: the principal point sees straight ahead, and a
    // point one metre right and 0.5 m up on the wall appears at cx + fx * X / Z, cy - fy * Y / Z.
    const SyntheticRoom room;
    SyntheticOptions options;
    options.width = 200;
    options.height = 100;
    const CameraParametersData camera = SyntheticRecording::Camera(options);
    // glm::quat takes w first, so this is the identity rotation: camera axes and map axes agree,
    // and the ray below needs no turning before it is shaded.
    const Pose pose{{0.0f, 1.5f, 0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
    const auto rgb = room.Render(pose, camera, 2);
    const float depth = room.halfDepth;
    // The point is relative to the camera, not the map: with the camera 1.5 m up, it lies 2 m up
    // on the wall.
    const glm::vec3 point(1.0f, 0.5f, depth);
    const int column =
        static_cast<int>(std::lround(camera.principalPoint.x + camera.focalLength.x * point.x / point.z));
    // Image rows grow downwards while y grows upwards, hence the minus sign here and the negation
    // in the ray below.
    const int row = static_cast<int>(std::lround(camera.principalPoint.y - camera.focalLength.y * point.y / point.z));
    // Pixels are stored row by row at three bytes each, 200 to a row: row 10, column 20 would
    // start at (10 * 200 + 20) * 3 = 6060.
    const std::size_t at = (static_cast<std::size_t>(row) * 200 + static_cast<std::size_t>(column)) * 3;
    // The ray is rebuilt from the rounded pixel, not from the point itself, so that Shade is asked
    // about the very spot the renderer sampled and the colours can be compared exactly.
    const glm::vec3 ray = glm::vec3((static_cast<float>(column) - camera.principalPoint.x) / camera.focalLength.x,
                                    -(static_cast<float>(row) - camera.principalPoint.y) / camera.focalLength.y, 1.0f);
    const glm::u8vec3 expected = room.Shade(pose.position, ray);
    EXPECT_EQ(rgb[at], expected.r);
    EXPECT_EQ(rgb[at + 1], expected.g);
    EXPECT_EQ(rgb[at + 2], expected.b);
    // The same pose renders the same pixels with any number of threads.
    EXPECT_EQ(room.Render(pose, camera, 1), rgb);
}

TEST(SyntheticRecordingTest, TrackingDriftsWithTheDistanceWalkedWithinItsRates) {
    Testing::TestFolder folder;
    SyntheticOptions options;
    options.width = 32;
    options.height = 24;
    options.framesPerSecond = 5;
    options.seconds = 8;  // about 4 m of walk
    options.drift = {0.02f, 1.0f};
    SyntheticRecording::Write(folder / "drift.tfs", options);
    const Tfs::TfsReader reader(folder / "drift.tfs");
    const Pose start = reader.groundTruthHeader()->mapFromTracking;
    double walked = 0;
    float largest = 0;
    for (std::size_t i = 1; i < reader.frameCount(); ++i) {
        // Sums the straight steps between successive true positions, so it is the distance really
        // walked and is free of the drift being measured.
        walked +=
            glm::length(reader.ReadGroundTruth(i)->mapPose.position - reader.ReadGroundTruth(i - 1)->mapPose.position);
        const auto truth = reader.ReadGroundTruth(i);
        // What tracking reports, against where an undrifted tracking would put the camera.
        const Pose drift = truth->trackingPose * (start.Inverse() * truth->mapPose).Inverse();
        // The angle of a rotation is twice the arc cosine of |w|. Rounding can push |w| just above
        // 1, where acos gives NaN, so it is capped first.
        const float turn = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(drift.rotation.w))));
        // The second drift rate is in degrees per metre: after 2 m the heading may be off by at
        // most 2 degrees, plus a little for rounding.
        EXPECT_LE(turn, 1.0f * walked + 1e-3f);
        // Roll and pitch stay true: the drift turns about the vertical only.
        EXPECT_NEAR((drift.rotation * glm::vec3(0.0f, 1.0f, 0.0f)).y, 1.0f, 1e-5f);
        // This is where the drift moves the tracking origin, so both the offset and the turn feed
        // into it.
        largest = std::max(largest, glm::length(drift.position));
    }
    EXPECT_GT(walked, 3.5);
    EXPECT_GT(largest, 0.01f);  // it does drift, by centimetres
    EXPECT_LT(largest, 0.5f);
}

TEST(SyntheticRecordingTest, TagsAreDrawnCellForCellAsTheirFamilyDrawsThem) {
    // The family has 587 codes, so 586 is the last valid id and 587, tried after the loop, is the
    // first to be refused.
    for (const int id : {0, 7, 123, 586}) {
        SCOPED_TRACE(id);
        apriltag_family_t* family = tag36h11_create();
        image_u8_t* reference = apriltag_to_image(family, id);
        const TagCellGrid cells = TagCellsOf(id);
        ASSERT_EQ(reference->width, TagCells);
        // Rows of the reference picture may be padded, so they are stepped by stride and not by
        // width. A grey value above 127 counts as a white cell.
        for (int row = 0; row < TagCells; ++row)
            for (int column = 0; column < TagCells; ++column)
                EXPECT_EQ(cells[row][column], reference->buf[row * reference->stride + column] > 127)
                    << row << "," << column;
        FreeTagImage(reference);
        tag36h11_destroy(family);
    }
    EXPECT_THROW(TagCellsOf(587), std::out_of_range);
}

TEST(SyntheticRecordingTest, TagsHangOnTheWallsFacingInwardsAndALayoutThatDoesNotFitIsRefused) {
    const SyntheticRoom room;
    const auto tags = LayTagsOnWalls({.count = 24, .firstId = 10}, room.halfWidth, room.halfDepth);
    ASSERT_EQ(tags.size(), 24u);
    for (const SyntheticTag& tag : tags) {
        SCOPED_TRACE(tag.id);
        const glm::vec3 p = tag.poseInMap.position;
        // A tag may hang on either pair of walls, so it is enough that x or z reaches its wall;
        // the sign only says which of the two opposite walls it is.
        const bool onWall =
            std::abs(std::abs(p.x) - room.halfWidth) < 1e-5f || std::abs(std::abs(p.z) - room.halfDepth) < 1e-5f;
        EXPECT_TRUE(onWall);
        // Looking along the tag's +z from the room's middle goes towards the wall.
        const glm::vec3 into = tag.poseInMap.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
        // The height is dropped from the position, so a tag hung high or low gives the same
        // answer.
        EXPECT_GT(glm::dot(into, glm::vec3(p.x, 0.0f, p.z)), 0.0f);
        EXPECT_NEAR((tag.poseInMap.rotation * glm::vec3(0.0f, 1.0f, 0.0f)).y, 1.0f, 1e-5f);
        for (const glm::vec3& corner : TagCornersInMap(tag)) {
            EXPECT_LE(std::abs(corner.x), room.halfWidth + 1e-4f);
            EXPECT_LE(std::abs(corner.z), room.halfDepth + 1e-4f);
        }
    }
    EXPECT_EQ(tags.front().id, 10);
    EXPECT_EQ(tags.back().id, 33);
    // Ids 570 to 593 would run past 586, the last one of the family.
    EXPECT_THROW(LayTagsOnWalls({.count = 24, .firstId = 570}, room.halfWidth, room.halfDepth), std::invalid_argument);
    EXPECT_THROW(LayTagsOnWalls({.count = 200, .size = 0.5f}, room.halfWidth, room.halfDepth), std::invalid_argument);
    // No tags is a valid layout and gives an empty list instead of an exception.
    EXPECT_TRUE(LayTagsOnWalls({.count = 0}, room.halfWidth, room.halfDepth).empty());
}

TEST(SyntheticRecordingTest, ImpossibleOptionsAreRefused) {
    Testing::TestFolder folder;
    SyntheticOptions options;
    options.framesPerSecond = 0;
    EXPECT_THROW(SyntheticRecording::Write(folder / "x.tfs", options), std::invalid_argument);
    // Resetting the options leaves the width as the only fault, so the second refusal cannot come
    // from the frame rate.
    options = {};
    options.width = 0;
    EXPECT_THROW(SyntheticRecording::Write(folder / "x.tfs", options), std::invalid_argument);
}

}  // namespace
}  // namespace Tessel::AR::Synth
