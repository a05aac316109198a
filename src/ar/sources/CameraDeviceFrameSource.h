// CameraDeviceFrameSource: the desktop's camera (a V4L2 webcam) as a frame source. Available when the
// device at DevicePath opens and can stream; the picker then chooses it like a phone's camera. The
// frames have images and intrinsics but no pose (no motion tracking), so the session's tracking
// status stays empty. DevicePath defaults to the process-wide setting DefaultDevicePath() —
// "/dev/video0" unless the environment variable VELA_CAMERA_DEVICE or SetDefaultDevicePath names
// another.
//
// Ownership: a component of a child of the session object; owns its capture. Thread affinity: main thread.
#pragma once

#include "ar/sources/FrameSource.h"
#include "ar/sources/V4l2Capture.h"

#include <memory>

namespace Tessel::AR {

class CameraDeviceFrameSource : public FrameSource {
public:
    CameraDeviceFrameSource();
    ~CameraDeviceFrameSource() override;

    std::string DevicePath;
    int RequestedWidth = 1280;
    int RequestedHeight = 720;
    float HorizontalFieldOfViewDegrees = 60.0f;

    static std::string DefaultDevicePath();
    static void SetDefaultDevicePath(const std::string& path);

    std::string TypeName() const override { return "tessel.CameraDeviceFrameSource"; }
    bool IsAvailable() override;
    bool Open(std::string& error) override;
    void Close() override;
    std::shared_ptr<const InputFrameData> TakeFrame() override;

protected:
    void OnDestroy() override { Close(); }

private:
    std::unique_ptr<V4l2Capture> capture;
};

}  // namespace Tessel::AR
