// V4l2Capture: captures frames from a Video4Linux2 camera device (a webcam such as /dev/video0) on
// its own thread, keeping only the newest frame for the session to take. It prefers Motion-JPEG (the
// frames stay JPEG until someone reads their pixels) and falls back to YUYV, converted to RGB on the
// capture thread. Frames carry no pose (a webcam has no motion tracking); intrinsics come from an
// assumed horizontal field of view.
//
// Ownership: owns the device and its thread; the destructor stops and joins, then unmaps and closes.
// Thread affinity: Probe, Open and TakeLatest from the owner's thread; capture runs on its own.
#pragma once

#include "ar/frames/InputFrameData.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace Tessel::AR {

// Converts packed YUYV 4:2:2 (BT.601, limited range) to packed RGB; `rgb` receives width*height*3 bytes
// (pixels the input does not cover are black).
void YuyvToRgb(std::span<const std::uint8_t> yuyv, int width, int height, std::vector<std::uint8_t>& rgb);

class V4l2Capture {
public:
    struct Settings {
        std::string devicePath = "/dev/video0";
        int width = 1280;
        int height = 720;
        float horizontalFieldOfViewDegrees = 60.0f;
    };

    // True when the device opens and can stream video capture; `reason` says why not.
    static bool Probe(const std::string& devicePath, std::string* reason = nullptr);
    // Opens, negotiates a format and starts streaming; null with `error` on failure.
    static std::unique_ptr<V4l2Capture> Open(const Settings& settings, std::string& error);
    ~V4l2Capture();
    V4l2Capture(const V4l2Capture&) = delete;
    V4l2Capture& operator=(const V4l2Capture&) = delete;

    // The newest frame not taken yet, or null.
    std::shared_ptr<const InputFrameData> TakeLatest();
    int width() const { return frameWidth; }
    int height() const { return frameHeight; }

private:
    V4l2Capture() = default;
    void Loop();
    void Publish(const std::uint8_t* data, std::size_t size, double timestamp);

    int fd = -1;
    std::uint32_t pixelFormat = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    CameraParametersData camera;
    struct Mapping {
        void* start = nullptr;
        std::size_t length = 0;
    };
    std::vector<Mapping> buffers;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::mutex mutex;
    std::shared_ptr<const InputFrameData> latest;
    std::int64_t nextIndex = 0;
};

}  // namespace Tessel::AR
