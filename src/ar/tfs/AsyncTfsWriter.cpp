#include "ar/tfs/AsyncTfsWriter.h"

#include "ar/runtime/Log.h"

namespace Tessel::AR::Tfs {

AsyncTfsWriter::AsyncTfsWriter(const std::filesystem::path& path, const StreamHeader& header, Options opts)
    : filePath(path), options(opts), writer(std::make_unique<TfsWriter>(path, header)) {
    // Set before the thread starts; with a capacity of 0 the size check in Enqueue would refuse
    // every frame.
    if (options.queueCapacity == 0) options.queueCapacity = 1;
    thread = std::thread([this] { Loop(); });
}

AsyncTfsWriter::~AsyncTfsWriter() { Close(); }

bool AsyncTfsWriter::Enqueue(const FrameRecord& frame, std::shared_ptr<const ImageBuffer> image) {
    {
        std::lock_guard lock(mutex);
        // A full queue drops the new frame instead of making the caller wait. The frame being
        // written has already left the queue and does not count towards the capacity.
        if (closing || failure || queue.size() >= options.queueCapacity || !image) {
            ++droppedCount;
            return false;
        }
        queue.push_back({frame, std::move(image)});
    }
    wake.notify_one();
    return true;
}

void AsyncTfsWriter::Close() {
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    wake.notify_one();
    // After the first join the thread is no longer joinable, so the destructor may follow an
    // explicit Close.
    if (thread.joinable()) thread.join();
}

std::optional<std::string> AsyncTfsWriter::error() const {
    std::lock_guard lock(mutex);
    return failure;
}

void AsyncTfsWriter::Loop() {
    auto fail = [this](const std::string& message) {
        std::lock_guard lock(mutex);
        if (!failure) failure = message;
        queue.clear();
    };
    for (;;) {
        Pending next;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return closing || !queue.empty(); });
            // An empty queue gets past the wait only when closing is set, so frames queued before
            // Close are written first.
            if (queue.empty()) break;
            next = std::move(queue.front());
            queue.pop_front();
        }
        // Runs without the lock, so slow encoding or disk writes do not hold up Enqueue.
        try {
            next.frame.imageWidth = next.image->width();
            next.frame.imageHeight = next.image->height();
            next.frame.imageBytes = next.image->Jpeg(options.jpegQuality);
            if (writer->WriteFrame(std::move(next.frame))) {
                ++writtenCount;
            } else {
                ++droppedCount;  // not later than the frame before it
            }
        } catch (const std::exception& e) {
            Log::Error("frame recorder: writing '{}' failed, recording stopped: {}", filePath.string(), e.what());
            fail(e.what());
            break;
        }
    }
    // Reached after a failed write too; an error here is logged, but fail keeps the earlier
    // message.
    try {
        writer->Close();
    } catch (const std::exception& e) {
        Log::Error("frame recorder: finishing '{}' failed: {}", filePath.string(), e.what());
        fail(e.what());
    }
    writer.reset();
}

}  // namespace Tessel::AR::Tfs
