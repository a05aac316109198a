#include "ar/sources/V4l2Capture.h"

#include "ar/frames/JpegCodec.h"
#include "ar/runtime/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Tessel::AR {

namespace {

int Ioctl(int fd, unsigned long request, void* argument) {
    int result = 0;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

void YuyvToRgb(std::span<const std::uint8_t> yuyv, int width, int height, std::vector<std::uint8_t>& rgb) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    rgb.resize(pixels * 3);
    const std::size_t pairs = std::min(pixels / 2, yuyv.size() / 4);
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const std::uint8_t* in = yuyv.data() + pair * 4;
        const int u = in[1] - 128;
        const int v = in[3] - 128;
        for (int half = 0; half < 2; ++half) {
            const int c = 298 * (in[half * 2] - 16);
            std::uint8_t* out = rgb.data() + (pair * 2 + static_cast<std::size_t>(half)) * 3;
            out[0] = Clamp((c + 409 * v + 128) >> 8);
            out[1] = Clamp((c - 100 * u - 208 * v + 128) >> 8);
            out[2] = Clamp((c + 516 * u + 128) >> 8);
        }
    }
    // A short buffer (a frame cut off by the driver) leaves the rest black, not stale.
    std::fill(rgb.begin() + static_cast<std::ptrdiff_t>(pairs * 6), rgb.end(), std::uint8_t{0});
}

bool V4l2Capture::Probe(const std::string& devicePath, std::string* reason) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (reason) *reason = fmt::format("'{}' does not open: {}", devicePath, std::strerror(errno));
        return false;
    }
    v4l2_capability capability{};
    const bool queried = Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
    ::close(fd);
    if (!queried) {
        if (reason) *reason = fmt::format("'{}' is not a video device", devicePath);
        return false;
    }
    const std::uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
        if (reason) *reason = fmt::format("'{}' cannot stream video capture", devicePath);
        return false;
    }
    return true;
}

std::unique_ptr<V4l2Capture> V4l2Capture::Open(const Settings& settings, std::string& error) {
    if (!Probe(settings.devicePath, &error)) return nullptr;
    std::unique_ptr<V4l2Capture> capture(new V4l2Capture());
    capture->fd = ::open(settings.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (capture->fd < 0) {
        error = fmt::format("'{}' does not open: {}", settings.devicePath, std::strerror(errno));
        return nullptr;
    }
    v4l2_format format{};
    bool negotiated = false;
    for (const std::uint32_t wanted : {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}) {
        format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<std::uint32_t>(settings.width);
        format.fmt.pix.height = static_cast<std::uint32_t>(settings.height);
        format.fmt.pix.pixelformat = wanted;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (Ioctl(capture->fd, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == wanted) {
            negotiated = true;
            break;
        }
    }
    if (!negotiated) {
        error = fmt::format("'{}' offers neither Motion-JPEG nor YUYV frames", settings.devicePath);
        return nullptr;
    }
    capture->pixelFormat = format.fmt.pix.pixelformat;
    capture->frameWidth = static_cast<int>(format.fmt.pix.width);
    capture->frameHeight = static_cast<int>(format.fmt.pix.height);
    const float focal = static_cast<float>(capture->frameWidth) * 0.5f /
                        std::tan(settings.horizontalFieldOfViewDegrees * 3.14159265f / 360.0f);
    capture->camera = {
        {capture->frameWidth, capture->frameHeight},
        {focal, focal},
        {static_cast<float>(capture->frameWidth) * 0.5f, static_cast<float>(capture->frameHeight) * 0.5f},
        CameraDeviceType::Front,
        0};

    v4l2_requestbuffers request{};
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(capture->fd, VIDIOC_REQBUFS, &request) != 0 || request.count < 2) {
        error = fmt::format("'{}' has no capture buffers: {}", settings.devicePath, std::strerror(errno));
        return nullptr;
    }
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Ioctl(capture->fd, VIDIOC_QUERYBUF, &buffer) != 0) {
            error = fmt::format("'{}': buffer {} cannot be queried", settings.devicePath, i);
            return nullptr;
        }
        void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, capture->fd, buffer.m.offset);
        if (start == MAP_FAILED) {
            error = fmt::format("'{}': buffer {} cannot be mapped", settings.devicePath, i);
            return nullptr;
        }
        capture->buffers.push_back({start, buffer.length});
        if (Ioctl(capture->fd, VIDIOC_QBUF, &buffer) != 0) {
            error = fmt::format("'{}': buffer {} cannot be queued", settings.devicePath, i);
            return nullptr;
        }
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(capture->fd, VIDIOC_STREAMON, &type) != 0) {
        error = fmt::format("'{}' does not start streaming: {}", settings.devicePath, std::strerror(errno));
        return nullptr;
    }
    capture->thread = std::thread([raw = capture.get()] { raw->Loop(); });
    return capture;
}

V4l2Capture::~V4l2Capture() {
    stopping = true;
    if (thread.joinable()) thread.join();
    if (fd >= 0) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(fd, VIDIOC_STREAMOFF, &type);
    }
    for (const Mapping& mapping : buffers) ::munmap(mapping.start, mapping.length);
    if (fd >= 0) ::close(fd);
}

std::shared_ptr<const InputFrameData> V4l2Capture::TakeLatest() {
    std::lock_guard lock(mutex);
    return std::exchange(latest, nullptr);
}

void V4l2Capture::Loop() {
    while (!stopping) {
        pollfd descriptor{fd, POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, 100);
        if (ready <= 0) continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(fd, VIDIOC_DQBUF, &buffer) != 0) {
            if (errno == EAGAIN) continue;
            Log::Error("camera device: capture stopped: {}", std::strerror(errno));
            return;
        }
        if (buffer.index < buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
            const double timestamp =
                static_cast<double>(buffer.timestamp.tv_sec) + static_cast<double>(buffer.timestamp.tv_usec) * 1e-6;
            try {
                Publish(static_cast<const std::uint8_t*>(buffers[buffer.index].start),
                        std::min<std::size_t>(buffer.bytesused, buffers[buffer.index].length), timestamp);
            } catch (const std::exception& e) {
                Log::Warning("camera device: a frame was skipped: {}", e.what());
            }
        }
        Ioctl(fd, VIDIOC_QBUF, &buffer);
    }
}

void V4l2Capture::Publish(const std::uint8_t* data, std::size_t size, double timestamp) {
    auto frame = std::make_shared<InputFrameData>();
    frame->timestamp = timestamp;
    frame->cameraParameters = camera;
    if (pixelFormat == V4L2_PIX_FMT_MJPEG) {
        auto jpeg = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
        const JpegSize jpegSize = JpegCodec::ReadSize(*jpeg);
        frame->image = ImageBuffer::FromJpeg(jpegSize.width, jpegSize.height, std::move(jpeg));
    } else {
        std::vector<std::uint8_t> rgb;
        YuyvToRgb({data, size}, frameWidth, frameHeight, rgb);
        frame->image = ImageBuffer::FromRgb(frameWidth, frameHeight, std::move(rgb));
    }
    std::lock_guard lock(mutex);
    frame->index = nextIndex++;
    latest = std::move(frame);
}

}  // namespace Tessel::AR
