// FrameData: the JSON sidecar of a recorded frame stream — which app and device made the recording and,
// per recorded frame, its timestamp with the accelerometer and location readings of that moment. The
// frame player needs it beside the stream ("<stream name>.json") to replay the sensor readings.
//
// The sidecar text grows while recording: Add turns each entry into text at once, so that Save only
// closes and writes an already finished text. `application` and `device` go into the text as they are
// at the first Add. Save writes atomically (temporary file, flush, rename).
//
// Ownership: a plain record that owns its entries and text. Thread affinity: Add on the main thread;
// Save on the main thread or a worker, after the last Add (the two never overlap).
#pragma once

#include "localize/data/Application.h"
#include "localize/data/Device.h"
#include "localize/data/DeviceInput.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Tessel::Vela::Validation::Data {

class FrameData {
public:
    std::optional<Application> application;
    std::optional<Device> device;  // filled by the recorder after construction
    std::vector<DeviceInput> deviceInput;

    // Empty record (for reading): no application, no device, no entries.
    FrameData() = default;
    // The recording constructor (the argument only selects it): the running app's Application and the
    // Name "yyyy-MM-dd_HH-mm-ss.fff.tfs" of the current local time.
    explicit FrameData(bool recording);

    // The frame stream's file name; the sidecar is Name + ".json". The recorder may set a chosen name.
    const std::string& Name() const { return name; }
    void SetName(std::string streamName) { name = std::move(streamName); }

    // Appends one frame's entry to the sidecar text and to `deviceInput`.
    void Add(const DeviceInput& input);

    // Closes the text and writes folder/Name + ".json", creating the folder; without any entry, the whole
    // record with an empty entry list. The last operation on a record. Returns the path written. Throws
    // Engine::FileError or std::filesystem::filesystem_error on file-system errors.
    std::filesystem::path Save(const std::filesystem::path& folder);

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("application", self.application);
        visit("device", self.device);
        visit("deviceInput", self.deviceInput);
    }

private:
    std::string name;
    std::optional<std::string> sidecarText;  // absent until the first entry
    std::size_t entriesInText = 0;
};

}  // namespace Tessel::Vela::Validation::Data
