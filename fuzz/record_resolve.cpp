// Feeds arbitrary text to the result record reader. It must reject with RecordJsonError or decode;
// a decoded record must write, read back and write again to the very same text, and its text form
// and timing table must be computable.
#include "localize/data/ResolveData.h"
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
    Data::ResolveData record;
    try {
        record = Data::FromRecordJson<Data::ResolveData>(text);
    } catch (const Data::RecordJsonError&) {
        return 0;
    }
    const std::string written = Data::ToRecordJson(record);
    const auto back = Data::FromRecordJson<Data::ResolveData>(written);
    if (Data::ToRecordJson(back) != written) std::abort();
    (void)record.ToString(VELA_LOCALIZATION_DOMAIN);
    if (record.response) (void)record.response->ParseExtraInfo();
    return 0;
}
