// Feeds arbitrary text to the frame-stream sidecar reader. It must reject with RecordJsonError or
// decode; a decoded sidecar must write, read back and write again to the very same text.
#include "framestream/record/FrameData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace Data = Tessel::Vela::Validation::Data;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Data::FrameData sidecar;
    try {
        sidecar = Data::FromRecordJson<Data::FrameData>(text);
    } catch (const Data::RecordJsonError&) {
        return 0;
    }
    const std::string written = Data::ToRecordJson(sidecar);
    if (Data::ToRecordJson(Data::FromRecordJson<Data::FrameData>(written)) != written) std::abort();
    return 0;
}
