// Reads arbitrary bytes as the frame player reads a stream's sidecar. Must never crash; bad input ends
// in SidecarError.
#include "ar/recording/FrameStreamSidecar.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto sidecar =
            Tessel::AR::FrameStreamSidecar::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
        if (!sidecar.entries.empty()) sidecar.ReadingsFor(sidecar.entries.front().frameTimestamp + 0.5);
    } catch (const Tessel::AR::SidecarError&) {}
    return 0;
}
