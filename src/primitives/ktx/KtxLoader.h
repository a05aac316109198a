// KtxLoader and KtxLoadTask: loading a KTX 2 texture from an address without blocking the frame loop.
//
//   KtxDelegate ktx;                                   // holds one KtxLoader
//   auto task = ktx.LoadFromUrl(url, false, 0, 0, 0, true);
//   co_await Engine::WaitUntil{[task] { return task->IsDone(); }};
//   KtxTextureResult result = task->Result();          // rethrows a failure raised inside the load
//
// Addresses: "https://..." is downloaded through the engine's HTTP client (TLS verified); "file://..."
// and plain paths are read from disk. Plain "http://" and other schemes are refused (OpenUriFailed), and
// so are files that are not regular or larger than KtxMaxFileBytes. Reading and decoding run on a
// thread of the task's own; the task joins it when it is dropped.
//
// Thread affinity: make tasks and call IsDone/Result on the main thread.
#pragma once

#include "primitives/ktx/KtxDecoder.h"

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Engine {
class HttpRequest;
}

namespace Tessel::Vela {

// Largest KTX file a load reads from disk.
inline constexpr std::uint64_t KtxMaxFileBytes = 512ull << 20;

class KtxLoadTask {
public:
    KtxLoadTask(std::string url, KtxLoadOptions options);
    ~KtxLoadTask();
    KtxLoadTask(const KtxLoadTask&) = delete;
    KtxLoadTask& operator=(const KtxLoadTask&) = delete;

    // True once the load has ended (success, error code or failure). Advances the load; call once per frame.
    bool IsDone();
    // The outcome; rethrows an exception raised inside the load. Only after IsDone() read true.
    KtxTextureResult Result() const;
    const std::string& url() const { return address; }

private:
    void StartDecoding(std::function<KtxTextureResult()> work);

    std::string address;
    KtxLoadOptions options;
    std::shared_ptr<Engine::HttpRequest> download;
    std::future<KtxTextureResult> decoding;
    std::optional<KtxTextureResult> result;
    std::exception_ptr failure;
};

class KtxLoader {
public:
    // Starts loading `url`; the arguments go to the decoder unchanged.
    std::shared_ptr<KtxLoadTask> LoadFromUrl(std::string url, bool linear, std::uint32_t layer, std::uint32_t faceSlice,
                                             std::uint32_t mipLevel, bool mipChain) const;
    // Reads a whole file as a load does; OpenUriFailed when it is missing, not regular or too large.
    static KtxTextureResult LoadFile(const std::string& path, const KtxLoadOptions& options);
};

}  // namespace Tessel::Vela
