// InputFrame: a handle to one camera frame as its frame source delivered it (ar/frames/InputFrameData.h).
// image() and cameraParameters() give new handles that the caller releases too. The receiver releases
// the frame after use. Thread affinity: see Handle.
#pragma once

#include "ar/frames/CameraParameters.h"
#include "ar/frames/Handle.h"
#include "ar/frames/Image.h"
#include "ar/frames/InputFrameData.h"

namespace Tessel::AR {

class InputFrame : public Handle<InputFrameData, HandleKind::InputFrame> {
public:
    using Handle::Handle;

    std::int64_t index() const { return Get("index").index; }
    double timestamp() const { return Get("timestamp").timestamp; }
    bool hasSpatialInformation() const { return Get("hasSpatialInformation").hasSpatialInformation; }
    MotionTrackingStatus trackingStatus() const { return Get("trackingStatus").trackingStatus; }
    // Camera to motion-tracking world (meaningful when hasSpatialInformation()).
    Pose cameraPose() const { return Get("cameraPose").cameraPose; }
    glm::mat4 cameraTransform() const { return Get("cameraTransform").cameraPose.Matrix(); }
    bool hasCameraParameters() const { return Get("hasCameraParameters").cameraParameters.size.x > 0; }
    CameraParameters cameraParameters() const;
    bool hasImage() const { return Get("hasImage").image != nullptr; }
    // A new image handle; an empty handle when the frame has no image.
    Image image() const;
    // The shared frame, for handing to another thread.
    std::shared_ptr<const InputFrameData> shared() const { return ShareData("shared"); }

    InputFrame Share() const { return InputFrame(ShareData("Share")); }
};

}  // namespace Tessel::AR
