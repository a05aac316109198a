#include "ar/frames/CameraParameters.h"

namespace Tessel::AR {

namespace {
int Normalized(int degrees) { return ((degrees % 360) + 360) % 360; }
}  // namespace

int CameraParametersData::ImageOrientation(int screenRotation) const {
    // A front camera mirrors the picture, so the screen's turn adds to the sensor's instead of undoing it.
    if (cameraDeviceType == CameraDeviceType::Front) return Normalized(cameraOrientation + screenRotation);
    return Normalized(cameraOrientation - screenRotation);
}

Tfs::Intrinsics CameraParametersData::ToRecorded() const {
    return {size.x,           size.y,           focalLength.x,    focalLength.y,
            principalPoint.x, principalPoint.y, cameraDeviceType, static_cast<std::int16_t>(cameraOrientation)};
}

CameraParametersData CameraParametersData::FromRecorded(const Tfs::Intrinsics& recorded) {
    return {{recorded.width, recorded.height},
            {recorded.focalLengthX, recorded.focalLengthY},
            {recorded.principalPointX, recorded.principalPointY},
            recorded.cameraDeviceType,
            recorded.cameraOrientation};
}

}  // namespace Tessel::AR
