/*
 * Reads the rotation out of the extra-information text; "{}" gives a holding value with rotate 0,
 * while an empty text gives none.
 */
#include "localize/data/ExtraInfo.h"

#include "localize/json/RecordJsonReader.h"

namespace Tessel::Vela::Validation::Data {

Tessel::Optional<ExtraInfo> ExtraInfo::Parse(std::string_view text) {
    if (text.empty()) return Tessel::Optional<ExtraInfo>::CreateNone();
    return Tessel::Optional<ExtraInfo>::CreateSome(FromRecordJson<ExtraInfo>(text));
}

}  // namespace Tessel::Vela::Validation::Data
