// Feeds arbitrary text to the settings decoder. It must reject with RecordJsonError or decode; decoded
// settings must write, read back and write again to the very same text.
#include "localize/Config.h"
#include "localize/json/RecordJsonReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace Validation = Tessel::Vela::Validation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Validation::Config settings;
    try {
        settings = Validation::Config::FromText(text);
    } catch (const Validation::Data::RecordJsonError&) {
        return 0;
    }
    const std::string written = settings.ToText();
    if (Validation::Config::FromText(written).ToText() != written) std::abort();
    return 0;
}
