// The reference localizer's parts: tag maps as the world holds them, the tag detector's corners and
// the camera pose solver. End to end (pixels of synthetic rooms to placed maps) it is tested through
// vela-toolbox localize in tests/app.
#include "CloudTestSupport.h"
#include "localizer/TagDetector.h"
#include "localizer/TagPoseSolver.h"
#include "world/TagMap.h"

#include <apriltag/apriltag.h>
#include <apriltag/tag36h11.h>
#include <cstdlib>

#include <cmath>
#include <numbers>

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

using Matrix = std::array<double, 16>;

// A rotation of `degrees` about y, then one about x, then a translation; column-major.
Matrix Pose(double yawDegrees, double pitchDegrees, double x, double y, double z) {
    const double a = yawDegrees * std::numbers::pi / 180, b = pitchDegrees * std::numbers::pi / 180;
    // R = Ry(a) · Rx(b)
    const double r[3][3] = {{std::cos(a), std::sin(a) * std::sin(b), std::sin(a) * std::cos(b)},
                            {0, std::cos(b), -std::sin(b)},
                            {-std::sin(a), std::cos(a) * std::sin(b), std::cos(a) * std::cos(b)}};
    Matrix m{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m[4 * column + row] = r[row][column];
    m[12] = x, m[13] = y, m[14] = z, m[15] = 1;
    return m;
}

std::array<double, 3> Apply(const Matrix& m, const std::array<double, 3>& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

const PinholeCamera Camera{554.0, 554.0, 319.5, 239.5};

// Where a camera with the pose blockInCamera sees a block point (pixel centres at whole numbers, y down).
std::array<double, 2> Project(const Matrix& blockInCamera, const std::array<double, 3>& point) {
    const auto p = Apply(blockInCamera, point);
    return {Camera.Cx + Camera.Fx * p[0] / p[2], Camera.Cy - Camera.Fy * p[1] / p[2]};
}

// Corners of tags on two walls of a room, in the block frame.
std::vector<std::array<double, 3>> WallCorners() {
    std::vector<std::array<double, 3>> corners;
    for (int i = 0; i < 4; ++i) {
        MapTag tag{i, 0.3, Pose(0, 0, -1.5 + i * 1.0, 1.2 + 0.3 * (i % 2), 3.0)};  // facing the camera
        for (const auto& corner : tag.Corners()) corners.push_back(corner);
    }
    MapTag side{9, 0.3, Pose(90, 0, 2.5, 1.5, 1.5)};  // a wall at right angles
    for (const auto& corner : side.Corners()) corners.push_back(corner);
    return corners;
}

void ExpectSamePose(const Matrix& a, const Matrix& b, double tolerance) {
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

TEST(TagPoseSolverTest, RecoversTheCameraFromExactCornersAndRejectsOutliers) {
    const Matrix truth = Pose(10, -5, 0.2, -1.4, 0.5);  // block in camera
    struct Case {
        const char* name;
        int outliers;
    };
    for (const Case& test : {Case{"exact", 0}, Case{"three corners far off", 3}}) {
        SCOPED_TRACE(test.name);
        std::vector<CornerMatch> matches;
        for (const auto& corner : WallCorners()) matches.push_back({corner, Project(truth, corner)});
        for (int i = 0; i < test.outliers; ++i) matches[static_cast<size_t>(2 + 5 * i)].Pixel[0] += 40.0 + 15 * i;
        const auto solution = SolveCameraPose(matches, Camera);
        ASSERT_TRUE(solution.has_value());
        EXPECT_EQ(solution->Inliers, static_cast<int>(matches.size()) - test.outliers);
        EXPECT_LT(solution->RmsPixels, 1e-3);
        ExpectSamePose(solution->BlockInCamera, truth, 1e-6);
    }
}

TEST(TagPoseSolverTest, TooFewCornersOrCornersThatFitNoPoseGiveNoPose) {
    const Matrix truth = Pose(0, 0, 0, -1.4, 0);
    // One tag close by: 4 corners, 8 needed unless the world allows one tag.
    std::vector<CornerMatch> one;
    for (const auto& corner : MapTag{0, 0.3, Pose(0, 0, 0, 1.4, 1)}.Corners())
        one.push_back({corner, Project(truth, corner)});
    EXPECT_FALSE(SolveCameraPose(one, Camera).has_value());
    EXPECT_TRUE(SolveCameraPose(one, Camera, {.MinCorners = 4}).has_value());
    // The same tag at 3 m is 55 pixels across: its corners leave decimetres of the position open.
    std::vector<CornerMatch> far;
    for (const auto& corner : MapTag{0, 0.3, Pose(0, 0, 0, 1.4, 3)}.Corners())
        far.push_back({corner, Project(truth, corner)});
    EXPECT_FALSE(SolveCameraPose(far, Camera, {.MinCorners = 4}).has_value());

    std::vector<CornerMatch> scattered;
    int i = 0;
    for (const auto& corner : WallCorners()) scattered.push_back({corner, {37.0 * (i % 7), 53.0 * (i++ % 5)}});
    EXPECT_FALSE(SolveCameraPose(scattered, Camera).has_value());
}

// Two small tags side by side on one far wall fit to a pixel from many camera positions: the solver
// reports how loosely their corners hold the position and refuses the pose past its limit, while the
// same tags seen from close by pin it down.
TEST(TagPoseSolverTest, APoseThatTheCornersLeaveOpenIsRefused) {
    struct Case {
        const char* name;
        double distance;  // metres from the wall
        bool located;
    };
    double nearSigma = 0;
    for (const Case& test : {Case{"near", 1.5, true}, Case{"far", 7.0, false}}) {
        SCOPED_TRACE(test.name);
        const Matrix truth = Pose(0, 0, 0, -1.4, 0);
        std::vector<CornerMatch> matches;
        for (int id = 0; id < 2; ++id) {
            MapTag tag{id, 0.15, Pose(0, 0, -0.4 + 0.8 * id, 1.4, test.distance)};
            int i = 0;
            for (const auto& corner : tag.Corners()) {
                auto pixel = Project(truth, corner);
                pixel[i % 2] += (i % 3 == 0 ? 0.4 : -0.3);  // detector noise of a few tenths of a pixel
                ++i;
                matches.push_back({corner, pixel});
            }
        }
        const auto loose = SolveCameraPose(matches, Camera, {.MaxPositionSigma = 1e9});
        ASSERT_TRUE(loose.has_value());
        EXPECT_LT(loose->RmsPixels, 1.0);
        const auto solution = SolveCameraPose(matches, Camera);
        EXPECT_EQ(solution.has_value(), test.located) << "position spread " << loose->PositionSigma << " m";
        if (test.located) {
            ASSERT_TRUE(solution.has_value());
            nearSigma = solution->PositionSigma;
        } else {
            EXPECT_GT(loose->PositionSigma, 5 * nearSigma);
        }
    }
}

// libapriltag exports apriltag_to_image but not image_u8_destroy; the picture is two calloc'd blocks.
void FreeTagImage(image_u8_t* image) {
    std::free(image->buf);
    std::free(image);
}

// A tag drawn by libapriltag itself, each cell `scale` pixels, with its top-left cell at (x0, y0).
GreyImage DrawTag(int id, int scale, int x0, int y0, int width, int height) {
    apriltag_family_t* family = tag36h11_create();
    image_u8_t* tag = apriltag_to_image(family, id);
    GreyImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height), 255)};
    for (int y = 0; y < tag->height * scale; ++y)
        for (int x = 0; x < tag->width * scale; ++x)
            image.Pixels[static_cast<size_t>((y0 + y) * width + x0 + x)] =
                tag->buf[(y / scale) * tag->stride + x / scale];
    FreeTagImage(tag);
    tag36h11_destroy(family);
    return image;
}

TEST(TagDetectorTest, FindsTheTagWithItsCornersInTheOrderOfTheTagMap) {
    TagDetector detector;
    const int scale = 12, x0 = 40, y0 = 30;
    const auto found = detector.Detect(DrawTag(42, scale, x0, y0, 240, 200));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Id, 42);
    EXPECT_EQ(found[0].Hamming, 0);
    // The black square spans cells 1..8; its edges lie half a pixel before the first black pixel
    // centre and after the last. Bottom-left, bottom-right, top-right, top-left.
    const double left = x0 + scale - 0.5, right = x0 + 9 * scale - 0.5;
    const double top = y0 + scale - 0.5, bottom = y0 + 9 * scale - 0.5;
    const double expected[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(found[0].Corners[c][0], expected[c][0], 0.25) << "corner " << c;
        EXPECT_NEAR(found[0].Corners[c][1], expected[c][1], 0.25) << "corner " << c;
    }
    EXPECT_TRUE(detector.Detect(GreyImage{64, 48, std::vector<uint8_t>(64 * 48, 128)}).empty());
}

TEST(TagMapTest, ReadsTheBlocksTagsAndRefusesMapsThatCannotBeRight) {
    WorldCopy world;
    std::filesystem::create_directories(world.Folder() / "tags");
    const std::string block = "0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01";
    const Json good = {{"blockId", block},
                       {"family", "tag36h11"},
                       {"tags", {{{"id", 3}, {"size", 0.25}, {"pose", Pose(90, 0, 4, 1.5, 0)}}}}};
    world.Write("tags/" + block + ".json", good);
    const auto maps = ReadTagMaps(world.Folder());
    ASSERT_EQ(maps.count(block), 1u);
    const MapTag* tag = maps.at(block).Find(3);
    ASSERT_NE(tag, nullptr);
    // Turned 90° about y: the tag's +x runs along -z of the block.
    const auto corners = tag->Corners();
    EXPECT_NEAR(corners[0][0], 4.0, 1e-12);
    EXPECT_NEAR(corners[0][1], 1.375, 1e-12);
    EXPECT_NEAR(corners[0][2], 0.125, 1e-12);

    struct Case {
        const char* name;
        Json map;
        const char* says;
    };
    Json twice = good;
    twice["tags"].push_back(good["tags"][0]);
    Json sized = good;
    sized["tags"][0]["size"] = 0;
    Json skewed = good;
    skewed["tags"][0]["pose"][0] = 2.0;
    Json family = good;
    family["family"] = "tag16h5";
    Json misnamed = good;
    misnamed["blockId"] = "another";
    for (const Case& test :
         {Case{"an id twice", twice, "listed twice"}, Case{"no size", sized, "positive size"},
          Case{"a scaled pose", skewed, "not a rigid transform"}, Case{"another family", family, "is not served"},
          Case{"another block", misnamed, "must be named"}}) {
        SCOPED_TRACE(test.name);
        world.Write("tags/" + block + ".json", test.map);
        try {
            ReadTagMaps(world.Folder());
            ADD_FAILURE() << "read";
        } catch (const WorldError& error) {
            EXPECT_NE(std::string(error.what()).find(test.says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
