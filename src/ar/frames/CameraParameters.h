// CameraParameters: the intrinsics of the camera that took a frame — image size, focal length and
// principal point in pixels — with the camera's facing and the angle its sensor is mounted at, from
// which imageOrientation() tells how far the image must turn to look upright on the screen.
// Recordings store the same values as Tfs::Intrinsics (ToRecorded / FromRecorded).
// A handle (ar/frames/Handle.h): the receiver releases it after use. Thread affinity: see Handle.
#pragma once

#include "ar/frames/Handle.h"
#include "ar/tfs/TfsFormat.h"

#include <glm/glm.hpp>

namespace Tessel::AR {

using Tfs::CameraDeviceType;

struct CameraParametersData {
    glm::ivec2 size{0};
    glm::vec2 focalLength{0.0f};
    glm::vec2 principalPoint{0.0f};
    CameraDeviceType cameraDeviceType = CameraDeviceType::Back;
    int cameraOrientation = 0;  // degrees clockwise the sensor image is turned from the device's natural up

    // Degrees clockwise the image has to be turned to look upright on a screen turned by
    // screenRotation degrees from the device's natural orientation (0, 90, 180 or 270).
    int ImageOrientation(int screenRotation) const;

    // The same values as a frame-stream file records them, and back: the one packing of camera
    // parameters into a recording (recorder, synthetic recordings) and out of it (player).
    Tfs::Intrinsics ToRecorded() const;
    static CameraParametersData FromRecorded(const Tfs::Intrinsics& recorded);

    bool operator==(const CameraParametersData&) const = default;
};

class CameraParameters : public Handle<CameraParametersData, HandleKind::CameraParameters> {
public:
    using Handle::Handle;

    glm::ivec2 size() const { return Get("size").size; }
    glm::vec2 focalLength() const { return Get("focalLength").focalLength; }
    glm::vec2 principalPoint() const { return Get("principalPoint").principalPoint; }
    CameraDeviceType cameraDeviceType() const { return Get("cameraDeviceType").cameraDeviceType; }
    int cameraOrientation() const { return Get("cameraOrientation").cameraOrientation; }
    int imageOrientation(int screenRotation) const { return Get("imageOrientation").ImageOrientation(screenRotation); }
    // A copy of the values.
    CameraParametersData data() const { return Get("data"); }

    CameraParameters Share() const { return CameraParameters(ShareData("Share")); }
};

}  // namespace Tessel::AR
