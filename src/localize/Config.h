// Config: the toolbox settings — AR preferences, display and playback choices, the profiling switch and
// whether the app has been used before. One process-wide record, loaded lazily from the settings file
// "<persistent data folder>/VelaStudio/toolbox" (one line in the record JSON form) and written back by
// whoever changes it; nothing saves automatically.
//
// Loading is forgiving: a missing file gives the initial values; members missing from the file keep
// their initial values and unknown members are dropped. A file that exists but cannot be read or
// decoded (an interrupted write, a hand edit) also gives the initial values, with a warning in the
// log, and is first moved aside to "toolbox.unreadable-<stamp>" so the next Save cannot destroy what it
// held. Save writes atomically (temporary file, flush, rename).
//
// Ownership: Instance() owns the record for the life of the process; callers change its fields
// directly. Thread affinity: main thread only, nothing is locked.
#pragma once

#include "base/FieldBinding.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace Tessel::Vela::Validation {

class Config {
public:
    std::string tfsPath;      // frame-stream file last opened for playback
    float tvmAlpha = 0.85f;   // mesh overlay opacity during playback
    bool eToggle = false;     // profiling switch: requests carry {"tprofile":"1"}
    std::string eIdentifier;  // user name eToggle was last set for
    bool firstUse = true;     // until the first successful sign-in
    std::string ocKey;        // carried in the file, unused
    bool occlusion = false;   // occlusion switch of the validation tool
    std::int32_t occlusionRadius = 0;
    std::int32_t arengine = 0;     // AR engine preference; 0 keeps the AREngine frame source
    std::int32_t arkitarcore = 0;  // frame-source order preference
    std::int32_t androidar = 0;    // Android AR source preference
    bool autoFocus = true;         // camera auto-focus

    // The process-wide settings, read from path() at the first call.
    static Config& Instance();
    // The settings file, fixed at first use: persistent data folder + "/VelaStudio/toolbox".
    static const std::filesystem::path& path();
    // Writes this record to path(), creating the folder. Throws Engine::FileError on failure; the
    // previous file is then untouched.
    void Save() const;

    // Forgets the cached instance and the fixed path, so the next Instance() follows the current
    // persistent data folder and reads the file again (tests; a new data folder at start-up).
    static void ResetInstance();

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("tfsPath", self.tfsPath);
        visit("tvmAlpha", self.tvmAlpha);
        visit("eToggle", self.eToggle);
        visit("eIdentifier", self.eIdentifier);
        visit("firstUse", self.firstUse);
        visit("ocKey", self.ocKey);
        visit("occlusion", self.occlusion);
        visit("occlusionRadius", self.occlusionRadius);
        visit("arengine", self.arengine);
        visit("arkitarcore", self.arkitarcore);
        visit("androidar", self.androidar);
        visit("autoFocus", self.autoFocus);
    }

    bool operator==(const Config&) const = default;

    // Decodes settings text by the record reading rules (missing members keep their initial values).
    // Throws Data::RecordJsonError.
    static Config FromText(std::string_view text);
    // The settings text of this record.
    std::string ToText() const;

    // Loads the settings file at `file` as Instance() does, moving a bad file aside.
    static Config Load(const std::filesystem::path& file);
};

}  // namespace Tessel::Vela::Validation
