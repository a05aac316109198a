// Camera parameters go into a recording and come back out member for member.
#include "ar/frames/CameraParameters.h"

#include <gtest/gtest.h>

namespace Tessel::AR {
namespace {

TEST(CameraParametersTest, RecordedFormKeepsEveryMemberInItsPlace) {
    // Every value differs, so a swapped axis or member shows.
    CameraParametersData camera;
    camera.size = {640, 480};
    camera.focalLength = {501.5f, 502.25f};
    camera.principalPoint = {319.75f, 241.5f};
    camera.cameraDeviceType = CameraDeviceType::Front;
    camera.cameraOrientation = 270;

    const Tfs::Intrinsics recorded = camera.ToRecorded();
    const Tfs::Intrinsics expected{640, 480, 501.5f, 502.25f, 319.75f, 241.5f, CameraDeviceType::Front, 270};
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(CameraParametersData::FromRecorded(recorded), camera);
}

}  // namespace
}  // namespace Tessel::AR
