#include "ar/CameraParameters.h"

namespace Tessel::AR {

namespace {
int Normalized(int degrees) { return ((degrees % 360) + 360) % 360; }
}  // namespace

int CameraParametersData::ImageOrientation(int screenRotation) const {
    // A front camera mirrors the picture, so the screen's turn adds to the sensor's instead of undoing it.
    if (cameraDeviceType == CameraDeviceType::Front) return Normalized(cameraOrientation + screenRotation);
    return Normalized(cameraOrientation - screenRotation);
}

}  // namespace Tessel::AR
