// ResolveData: one answer of the cloud localization service, as the localize toolbar captures it —
// what the app knew about itself and the device, the frame's sensor readings and camera intrinsics,
// which service the request went to and what the service answered. Shown as an indented text, saved as
// "<Name>.json" beside the PNG "<Name>" of the frame, and read back by the result player.
//
// Making one: the AR layer copies what a tracker response holds into a TrackerResponseFacts (releasing
// its native handles as it goes) and constructs the record from it; the caller then fills `device` and
// `request`. Records read from files come from FromRecordJson<ResolveData> and have the zero Time, no
// Name and no ExtraInfoString.
//
// Ownership: a plain record that owns everything inside it. Thread affinity: none of its own; one
// thread at a time. Save may run on a worker thread: a name is claimed by creating its file exclusively.
#pragma once

#include "ar/frames/MotionTrackingStatus.h"
#include "ar/sensors/AccelerometerResult.h"
#include "ar/sensors/LocationResult.h"
#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "localize/data/Application.h"
#include "localize/data/Device.h"
#include "localize/data/DeviceInput.h"
#include "localize/data/FrameInput.h"
#include "localize/data/IntrinsicsRotation.h"
#include "localize/data/LocalTimeStamp.h"
#include "localize/data/LocalizationResponse.h"
#include "localize/data/RequestInfo.h"
#include "primitives/Optional.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Validation::Data {

// Everything a record takes from one tracker response, copied out of the SDK's handles.
struct TrackerResponseFacts {
    // The input frame and its camera parameters.
    double frameTimestamp = 0;
    bool hasSpatialInformation = false;
    Tessel::AR::MotionTrackingStatus trackingStatus = Tessel::AR::MotionTrackingStatus::NotTracking;
    CameraIntrinsics camera;
    // The sensor readings the SDK attached to the response.
    Tessel::Optional<Tessel::AR::AccelerometerResult> acceleration;
    Tessel::Optional<Tessel::AR::LocationResult> location;
    // The answer.
    Tessel::AR::VelaTrackerLocalizationStatus status = Tessel::AR::VelaTrackerLocalizationStatus::UnknownError;
    std::vector<BlockInstance> instances;
    Tessel::Optional<double> serverResponseDuration;
    Tessel::Optional<double> serverCalculationDuration;
    Tessel::Optional<std::string> errorMessage;  // empty when the SDK gave a null text
    std::string extraInfo;
};

class ResolveData {
public:
    // Written fields, in this order. Each may be null in a record read from a file.
    std::optional<Application> application;
    std::optional<Device> device;  // filled by the caller after construction
    std::optional<DeviceInput> deviceInput;
    std::optional<FrameInput> frameInput;
    std::optional<RequestInfo> request;  // filled by the caller after construction
    std::optional<LocalizationResponse> response;

    // Empty record, for reading: every field null, the zero Time, no Name.
    ResolveData();

    // Builds the record of one response: the running app, the current local time and its Name, the
    // frame facts (rotated intrinsics when the extra information carries a rotation), the sensor
    // readings, the answer, and ExtraInfoString from ParseExtraInfo. Throws RecordJsonError when the
    // extra information is neither empty nor a JSON object; no record is made then.
    explicit ResolveData(const TrackerResponseFacts& facts);

    // Local date and time at construction; ZeroLocalTime() for a record read from a file, unless SetTime.
    LocalTime Time() const { return time; }
    // Gives a record read from a file the time it was made at, as its file name tells it.
    void SetTime(LocalTime madeAt) { time = madeAt; }
    // Base file name: "yyyy-MM-dd_HH-mm-ss.fff.png" of Time; empty for a record read from a file. Save
    // may change it (see Save), so the picture must be written under Name after Save.
    const std::optional<std::string>& Name() const { return name; }
    // The timing text ParseExtraInfo returned at construction.
    const Tessel::Optional<std::string>& ExtraInfoString() const { return extraInfoString; }

    // Writes the record JSON form, atomically, to folder/Name + ".json", creating the folder. A record
    // never overwrites another one, also of another process saving into the same folder at once: the
    // file is created exclusively, and when that file (or the picture) exists already, from an earlier
    // record of the same millisecond, Name takes the next free "<stamp>_<n>.png" (which sorts after "<stamp>.png").
    // Saving the same record object to the same folder again replaces its own file; a copy counts as another record.
    // Returns the path written. Throws Engine::FileError or std::filesystem::filesystem_error on file-system errors,
    // std::logic_error for a record without a Name.
    std::filesystem::path Save(const std::filesystem::path& folder);

    // The indented text form: "HH:mm:ss.fff" of Time, then the frame input, request and response
    // sections, each heading on its own line followed by its indented text ("-" for a null section).
    // Service addresses of `localizationDomain` are shortened (RequestInfo::ToString). Ends with a line
    // feed.
    std::string ToString(std::string_view localizationDomain) const;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("application", self.application);
        visit("device", self.device);
        visit("deviceInput", self.deviceInput);
        visit("frameInput", self.frameInput);
        visit("request", self.request);
        visit("response", self.response);
    }

    // Compares the written fields only.
    bool operator==(const ResolveData& other) const;

private:
    LocalTime time;
    std::optional<std::string> name;
    Tessel::Optional<std::string> extraInfoString;
    // Where this record saved itself last. A copy is a record of its own and starts unsaved, so that
    // saving it never replaces the file of the record it was copied from.
    struct SaveMark {
        std::filesystem::path folder;
        SaveMark() = default;
        SaveMark(const SaveMark&) {}
        SaveMark& operator=(const SaveMark&) { return *this; }
    };
    SaveMark saved;
};

}  // namespace Tessel::Vela::Validation::Data
