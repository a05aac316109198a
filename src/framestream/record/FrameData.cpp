#include "framestream/record/FrameData.h"

#include "base/AtomicFile.h"
#include "localize/data/LocalTimeStamp.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonWriter.h"

namespace Tessel::Vela::Validation::Data {

FrameData::FrameData(bool /*recording*/) : application(Application(true)), name(FormatFileStamp(LocalNow()) + ".tfs") {}

void FrameData::Add(const DeviceInput& input) {
    if (!sidecarText) {
        std::string text = "{\"application\":";
        AppendRecordJson(text, application);
        text += ",\"device\":";
        AppendRecordJson(text, device);
        text += ",\"deviceInput\":[";
        sidecarText = std::move(text);
    }
    if (entriesInText > 0) *sidecarText += ',';
    AppendRecordJson(*sidecarText, input);
    ++entriesInText;
    deviceInput.push_back(input);
}

std::filesystem::path FrameData::Save(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (name + ".json");
    if (!sidecarText) {
        Engine::WriteFileAtomically(path, ToRecordJson(*this));
        return path;
    }
    // Close the text for the write, and reopen it when the write fails so that a retry loses nothing.
    sidecarText->append("]}");
    try {
        Engine::WriteFileAtomically(path, *sidecarText);
    } catch (...) {
        sidecarText->resize(sidecarText->size() - 2);
        throw;
    }
    sidecarText->resize(sidecarText->size() - 2);
    return path;
}

}  // namespace Tessel::Vela::Validation::Data
