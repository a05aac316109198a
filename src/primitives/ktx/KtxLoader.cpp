#include "primitives/ktx/KtxLoader.h"

#include "base/HttpRequest.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace Tessel::Vela {
namespace {

KtxTextureResult OpenFailed(std::string message) {
    KtxTextureResult result;
    result.errorCode = KtxLoaderErrorCode::OpenUriFailed;
    result.message = std::move(message);
    return result;
}

// The scheme before "://"; empty for a plain path.
std::string SchemeOf(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos) return {};
    return url.substr(0, colon);
}

KtxTextureResult DecodeBytes(const std::string& bytes, const KtxLoadOptions& options) {
    return DecodeKtx2({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, options);
}

}  // namespace

KtxTextureResult KtxLoader::LoadFile(const std::string& path, const KtxLoadOptions& options) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return OpenFailed("no file " + path);
    if (!std::filesystem::is_regular_file(status)) return OpenFailed(path + " is not a regular file");
    const auto size = std::filesystem::file_size(path, error);
    if (error) return OpenFailed("cannot read " + path + ": " + error.message());
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (size > KtxMaxFileBytes)
        return OpenFailed(path + " is larger than " + std::to_string(KtxMaxFileBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A short read fails as well, for instance when the file shrank after its size was taken.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return OpenFailed("cannot read " + path);
    }
    return DecodeKtx2(bytes, options);
}

KtxLoadTask::KtxLoadTask(std::string url, KtxLoadOptions loadOptions) : address(std::move(url)), options(loadOptions) {
    const std::string scheme = SchemeOf(address);
    if (scheme.empty() || scheme == "file") {
        std::string path = scheme.empty() ? address : address.substr(std::string_view("file://").size());
        // Path and options are captured by value: the work runs on another thread and must not
        // reach into the task.
        StartDecoding([path = std::move(path), o = options] { return KtxLoader::LoadFile(path, o); });
    } else if (scheme == "https") {
        download = Engine::HttpRequest::Get(address);
        download->Send();
    } else if (scheme == "http") {
        result = OpenFailed("plain HTTP is refused; use https");
    } else {
        result = OpenFailed("address scheme \"" + scheme + "\" is not supported");
    }
}

KtxLoadTask::~KtxLoadTask() {
    // Dropping a task may block: a download is aborted, but a decode already running is waited for
    // to its end.
    if (download && !download->isDone()) download->Abort();
    if (decoding.valid()) decoding.wait();
}

void KtxLoadTask::StartDecoding(std::function<KtxTextureResult()> work) {
    // The async policy is required. A deferred future would never report ready to the zero wait in
    // IsDone, and the task would never finish.
    decoding = std::async(std::launch::async, std::move(work));
}

bool KtxLoadTask::IsDone() {
    if (result || failure) return true;
    if (download) {
        if (!download->isDone()) return false;
        // Moving empties `download`, so later calls go straight to the future and the decode
        // starts only once. The lambda below shares ownership of the request, which keeps it alive
        // while the worker uses it.
        auto finished = std::move(download);
        if (finished->result() != Engine::HttpResult::Success) {
            result = OpenFailed("download of " + finished->RedactedUrl() + " failed: " + finished->error());
            return true;
        }
        StartDecoding([finished, o = options] { return DecodeBytes(finished->text(), o); });
    }
    if (!decoding.valid() || decoding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    try {
        // A future gives its value only once, so the outcome is stored here and Result can be
        // called repeatedly.
        result = decoding.get();
    } catch (...) {
        failure = std::current_exception();
    }
    return true;
}

KtxTextureResult KtxLoadTask::Result() const {
    if (failure) std::rethrow_exception(failure);
    if (!result) throw std::logic_error("KtxLoadTask::Result before IsDone() read true");
    return *result;
}

std::shared_ptr<KtxLoadTask> KtxLoader::LoadFromUrl(std::string url, bool linear, std::uint32_t layer,
                                                    std::uint32_t faceSlice, std::uint32_t mipLevel,
                                                    bool mipChain) const {
    return std::make_shared<KtxLoadTask>(std::move(url), KtxLoadOptions{linear, layer, faceSlice, mipLevel, mipChain});
}

}  // namespace Tessel::Vela
