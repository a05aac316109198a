/*
 * Builds the record of a camera frame from raw intrinsics and, when extra information is there,
 * derives the rotated set through the functions of IntrinsicsRotation.
 */
#include "localize/data/FrameInput.h"

namespace Tessel::Vela::Validation::Data {

FrameInput::FrameInput(double frameTimestamp, Tessel::Optional<Tessel::AR::MotionTrackingStatus> status,
                       const CameraIntrinsics& camera, const Tessel::Optional<ExtraInfo>& extra)
    : timestamp(frameTimestamp),
      vioStatus(status),
      focalLengthRaw(camera.focalLength),
      principalPointRaw(camera.principalPoint),
      widthRaw(camera.size[0]),
      heightRaw(camera.size[1]) {
    // Leaving here keeps the rotation and all rotated fields empty together. Extra information
    // without a "rotate" member does not leave: it has rotate 0, so the rotated fields are filled
    // with the raw values. With 1920x1080 and 90 the rotated size is 1080x1920.
    if (extra.OnNone()) return;
    const std::int32_t rotate = extra.Value().rotate;
    rotation = Tessel::Optional<std::int32_t>::CreateSome(rotate);
    const auto size = RotateSize(camera, rotate);
    widthRotated = Tessel::Optional<std::int32_t>::CreateSome(size[0]);
    heightRotated = Tessel::Optional<std::int32_t>::CreateSome(size[1]);
    focalLengthRotated = Tessel::Optional<std::array<float, 2>>::CreateSome(RotateFocalLength(camera, rotate));
    principalPointRotated = Tessel::Optional<std::array<float, 2>>::CreateSome(RotatePrincipalPoint(camera, rotate));
}

std::string FrameInput::ToString() const {
    return "VIO Status: " + vioStatus.ToString() + "\nRotation: " + rotation.ToString();
}

}  // namespace Tessel::Vela::Validation::Data
