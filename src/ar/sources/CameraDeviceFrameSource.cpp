#include "ar/sources/CameraDeviceFrameSource.h"

#include <cstdlib>
#include <mutex>

namespace Tessel::AR {

namespace {

std::mutex& settingMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& defaultPath() {
    static std::string path = [] {
        const char* fromEnvironment = std::getenv("VELA_CAMERA_DEVICE");
        return std::string(fromEnvironment && *fromEnvironment ? fromEnvironment : "/dev/video0");
    }();
    return path;
}

}  // namespace

CameraDeviceFrameSource::CameraDeviceFrameSource() : DevicePath(DefaultDevicePath()) {}

CameraDeviceFrameSource::~CameraDeviceFrameSource() = default;

std::string CameraDeviceFrameSource::DefaultDevicePath() {
    std::lock_guard lock(settingMutex());
    return defaultPath();
}

void CameraDeviceFrameSource::SetDefaultDevicePath(const std::string& path) {
    std::lock_guard lock(settingMutex());
    defaultPath() = path;
}

bool CameraDeviceFrameSource::IsAvailable() { return capture != nullptr || V4l2Capture::Probe(DevicePath); }

bool CameraDeviceFrameSource::Open(std::string& error) {
    if (capture) return true;
    capture = V4l2Capture::Open({DevicePath, RequestedWidth, RequestedHeight, HorizontalFieldOfViewDegrees}, error);
    return capture != nullptr;
}

void CameraDeviceFrameSource::Close() { capture.reset(); }

std::shared_ptr<const InputFrameData> CameraDeviceFrameSource::TakeFrame() {
    return capture ? capture->TakeLatest() : nullptr;
}

}  // namespace Tessel::AR
