// InputFrameData: what a frame source delivers for one camera frame — its timestamp, the camera pose
// and tracking status from motion tracking (when the source has them), the intrinsics and the image.
// Immutable once made and shared between the session, its frame filters, the recorder and handles.
// Thread affinity: none (immutable).
#pragma once

#include "ar/frames/CameraParameters.h"
#include "ar/frames/ImageBuffer.h"
#include "ar/frames/MotionTrackingStatus.h"
#include "ar/frames/Pose.h"

#include <cstdint>
#include <memory>

namespace Tessel::AR {

struct InputFrameData {
    std::int64_t index = 0;  // counts the frames of one source from 0
    double timestamp = 0;    // seconds on the frame clock
    bool hasSpatialInformation = false;
    MotionTrackingStatus trackingStatus = MotionTrackingStatus::NotTracking;
    Pose cameraPose;  // camera to motion-tracking world; meaningful with spatial information
    CameraParametersData cameraParameters;
    std::shared_ptr<const ImageBuffer> image;  // null for a frame without image
};

}  // namespace Tessel::AR
