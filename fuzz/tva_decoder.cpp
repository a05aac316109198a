// Fuzz target of the annotation-document decoder: any bytes either decode or raise TvaError, never
// crash or recurse without bound; read a batch of annotations at a time, they give the same. What
// decodes must also be JSON to an independent parser, and what the encoder writes from it must decode
// again and settle after one more round (a float read as -0 comes back as 0 once, and a 0.3 document
// sheds unreferenced blocks once).
#include "validation/tva/TvaDecoder.h"
#include "validation/tva/TvaEncoder.h"
#include "validation/tva/TvaError.h"
#include "validation/tva/TvaV0_5.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Tva = Tessel::Vela::Tva;

namespace {

// Reads every accessor of the 0.5 annotations; bad property kinds may raise TvaError, nothing else.
void TouchProperties(const Tva::ITva& tva) {
    const auto* v05 = dynamic_cast<const Tva::v0_5::Tva*>(&tva);
    if (v05 == nullptr) return;
    for (const auto& entry : v05->annotations) {
        const Tva::v0_5::Annotation& annotation = Tva::v0_5::AnnotationOf(entry);
        try {
            (void)annotation.Name();
        } catch (const Tva::TvaError&) {}
        (void)annotation.GetPropertyString("weight");
        if (const auto* relationship = std::get_if<Tva::v0_5::Relationship>(&entry)) {
            try {
                (void)relationship->IsDirected();
                (void)relationship->Category();
            } catch (const Tva::TvaError&) {}
        }
    }
}

std::string EncodeOrEmpty(Tva::ITva& tva) {
    try {
        return Tva::TvaEncoder::Encode(tva);
    } catch (const Tva::TvaError&) {
        return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Read a batch of annotations at a time, as a large document is, the text must decode exactly when it
    // decodes whole, to the same document: in one batch (inputs are small), and cut at every comma
    // between annotations (each then its own batch, and the state of the scan carried across the cuts).
    std::unique_ptr<Tva::ITva> apart;
    try {
        apart = Tva::TvaDecoder::Decode(text, 0);
    } catch (const Tva::TvaError&) {}
    std::unique_ptr<Tva::ITva> cut;
    try {
        cut = Tva::TvaDecoder::Decode(text, 0, 1);
    } catch (const Tva::TvaError&) {}
    std::unique_ptr<Tva::ITva> tva;
    try {
        tva = Tva::TvaDecoder::Decode(std::span<const std::uint8_t>(data, size));
    } catch (const Tva::TvaError&) {
        if (apart || cut) __builtin_trap();
        return 0;
    }
    if (!apart || EncodeOrEmpty(*apart) != EncodeOrEmpty(*tva)) __builtin_trap();
    if (!cut || EncodeOrEmpty(*cut) != EncodeOrEmpty(*tva)) __builtin_trap();
    if (!nlohmann::json::accept(text)) __builtin_trap();
    (void)tva->GetAnnotations();
    TouchProperties(*tva);

    const std::string first = EncodeOrEmpty(*tva);
    if (first.empty()) return 0;  // unknown geometry or a number beyond the float range
    // Decoding what the encoder wrote must succeed; anything else is a fault of one side.
    auto second = Tva::TvaDecoder::Decode(first);
    const std::string secondText = Tva::TvaEncoder::Encode(*second);
    auto third = Tva::TvaDecoder::Decode(secondText);
    if (Tva::TvaEncoder::Encode(*third) != secondText) __builtin_trap();
    return 0;
}
