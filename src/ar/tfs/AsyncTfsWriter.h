// AsyncTfsWriter: records frames into a frame-stream file on a background thread. The caller (the
// frame recorder, on the main thread) only queues each frame — its values and a reference to its
// shared image — which costs microseconds; the writer thread encodes the image to JPEG (or reuses
// the JPEG it came with) and writes the frame chunk. When frames come faster than the disk or the
// encoder can take them, the queue holds up to `queueCapacity` frames and then drops new ones
// (counted in dropped()), so the main loop never waits for the disk.
//
// Close() writes the frames still queued, then the index, and ends the thread; a write error stops
// the recording (frames already written stay readable) and is reported by error().
//
// Ownership: owns its thread and file. Thread affinity: Enqueue, Close and the accessors from one
// thread (the owner); the counters may be read from any thread.
#pragma once

#include "ar/frames/ImageBuffer.h"
#include "ar/tfs/TfsFormat.h"
#include "ar/tfs/TfsWriter.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Tessel::AR::Tfs {

class AsyncTfsWriter {
public:
    struct Options {
        std::size_t queueCapacity = 16;
        int jpegQuality = 90;
    };

    // Creates the file and starts the writer thread. Throws TfsIoError.
    AsyncTfsWriter(const std::filesystem::path& path, const StreamHeader& header, Options options);
    AsyncTfsWriter(const std::filesystem::path& path, const StreamHeader& header)
        : AsyncTfsWriter(path, header, Options{}) {}
    ~AsyncTfsWriter();
    AsyncTfsWriter(const AsyncTfsWriter&) = delete;
    AsyncTfsWriter& operator=(const AsyncTfsWriter&) = delete;

    // Queues a frame: `frame` without image bytes, `image` the picture. False when it was dropped
    // (queue full, or the writer has failed or is closed).
    bool Enqueue(const FrameRecord& frame, std::shared_ptr<const ImageBuffer> image);
    // Writes what is queued, the index and the tail; waits for the thread. Idempotent.
    void Close();

    std::uint32_t written() const { return writtenCount.load(); }
    std::uint64_t dropped() const { return droppedCount.load(); }
    // The first error of the writer thread; empty while all is well.
    std::optional<std::string> error() const;
    const std::filesystem::path& path() const { return filePath; }

private:
    struct Pending {
        FrameRecord frame;
        std::shared_ptr<const ImageBuffer> image;
    };
    void Loop();

    std::filesystem::path filePath;
    Options options;
    std::unique_ptr<TfsWriter> writer;  // used by the thread only, until it ends
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Pending> queue;
    bool closing = false;
    std::optional<std::string> failure;
    std::atomic<std::uint32_t> writtenCount{0};
    std::atomic<std::uint64_t> droppedCount{0};
    std::thread thread;
};

}  // namespace Tessel::AR::Tfs
