#include "localize/data/ResolveData.h"

#include "base/AtomicFile.h"
#include "localize/data/StringExtensions.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"

#include <fmt/format.h>

#include <stdexcept>
#include <system_error>

namespace Tessel::Vela::Validation::Data {

namespace {

constexpr std::string_view pictureExtension = ".png";

// Takes the error code form so that a failed query does not throw; such a path counts as not
// existing.
bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

template <class Record> std::string SectionText(const std::optional<Record>& section) {
    return StringExtensions::Indent(section ? section->ToString() : std::string("-"));
}

}  // namespace

ResolveData::ResolveData() : time(ZeroLocalTime()) {}

ResolveData::ResolveData(const TrackerResponseFacts& facts) : application(Application(true)), time(LocalNow()) {
    name = FormatFileStamp(time) + std::string(pictureExtension);

    // Extra information that is not a JSON object is kept as it came (in the response), unparsed.
    Tessel::Optional<ExtraInfo> extra = Tessel::Optional<ExtraInfo>::CreateNone();
    try {
        extra = ExtraInfo::Parse(facts.extraInfo);
    } catch (const RecordJsonError&) {}
    const auto vioStatus = facts.hasSpatialInformation
                               ? Tessel::Optional<Tessel::AR::MotionTrackingStatus>::CreateSome(facts.trackingStatus)
                               : Tessel::Optional<Tessel::AR::MotionTrackingStatus>::CreateNone();
    frameInput = FrameInput(facts.frameTimestamp, vioStatus, facts.camera, extra);
    deviceInput = DeviceInput(facts.frameTimestamp, facts.acceleration, facts.location);

    LocalizationResponse answer;
    answer.status = facts.status;
    answer.serverCalculationDuration = facts.serverCalculationDuration;
    answer.serverResponseDuration = facts.serverResponseDuration;
    answer.errorMessage = facts.errorMessage;
    answer.extraInfo = facts.extraInfo;
    answer.instances = facts.instances;
    response = std::move(answer);

    extraInfoString = response->ParseExtraInfo();
}

std::filesystem::path ResolveData::Save(const std::filesystem::path& folder) {
    if (!name || name->empty())
        throw std::logic_error("a result record without a Name (read from a file) is not saved");
    std::filesystem::create_directories(folder);
    const std::string json = ToRecordJson(*this);

    if (saved.folder == folder) {
        const std::filesystem::path path = folder / (*name + ".json");
        Engine::WriteFileAtomically(path, json);
        return path;
    }
    // First save into this folder: the record takes the first free name of its stamp, created
    // exclusively, so that records of other runs writing into the same folder at the same moment
    // (names go by the millisecond) never replace each other.
    const std::string stem =
        name->ends_with(pictureExtension) ? name->substr(0, name->size() - pictureExtension.size()) : *name;
    std::string candidate = *name;
    for (int suffix = 1;; ++suffix) {
        const std::filesystem::path path = folder / (candidate + ".json");
        if (!Exists(folder / candidate) && Engine::CreateFileAtomically(path, json)) {
            name = candidate;
            saved.folder = folder;
            return path;
        }
        candidate = fmt::format("{}_{}{}", stem, suffix, pictureExtension);
    }
}

std::string ResolveData::ToString(std::string_view localizationDomain) const {
    std::string text = FormatClockTime(time);
    text += "\nFrameInput: \n" + SectionText(frameInput);
    text +=
        "\nRequest: \n" + StringExtensions::Indent(request ? request->ToString(localizationDomain) : std::string("-"));
    text += "\nResponse: \n" + SectionText(response);
    text += '\n';
    return text;
}

bool ResolveData::operator==(const ResolveData& other) const {
    // Time, name and timing text are left out, so a record read back from its file can equal the
    // one that was saved.
    return application == other.application && device == other.device && deviceInput == other.deviceInput &&
           frameInput == other.frameInput && request == other.request && response == other.response;
}

}  // namespace Tessel::Vela::Validation::Data
