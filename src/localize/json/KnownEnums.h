// The enumerations that records write by member name, bound to the record JSON form: the runtime
// platform of the engine and the tracking and localization states of the AR layer.
// Include this header wherever a record holding one of them is written or read.
#pragma once

#include "ar/frames/MotionTrackingStatus.h"
#include "ar/tracker/VelaTrackerLocalizationStatus.h"
#include "engine/platform/RuntimePlatform.h"
#include "localize/json/EnumNames.h"

namespace Tessel::Vela::Validation::Data {

template <> struct EnumNames<Tessel::Engine::RuntimePlatform> {
    // The engine names a value outside the enumeration "Unknown", which would not read back.
    static std::string_view Name(Tessel::Engine::RuntimePlatform value) {
        const std::string_view name = Tessel::Engine::ToString(value);
        return Tessel::Engine::ParseRuntimePlatform(name) == value ? name : std::string_view();
    }
    static std::optional<Tessel::Engine::RuntimePlatform> Parse(std::string_view name) {
        return Tessel::Engine::ParseRuntimePlatform(name);
    }
};

template <> struct EnumNames<Tessel::AR::MotionTrackingStatus> {
    static std::string_view Name(Tessel::AR::MotionTrackingStatus value) { return Tessel::AR::NameOf(value); }
    static std::optional<Tessel::AR::MotionTrackingStatus> Parse(std::string_view name) {
        return Tessel::AR::ParseMotionTrackingStatus(name);
    }
};

template <> struct EnumNames<Tessel::AR::VelaTrackerLocalizationStatus> {
    static std::string_view Name(Tessel::AR::VelaTrackerLocalizationStatus value) { return Tessel::AR::NameOf(value); }
    static std::optional<Tessel::AR::VelaTrackerLocalizationStatus> Parse(std::string_view name) {
        return Tessel::AR::ParseVelaTrackerLocalizationStatus(name);
    }
};

}  // namespace Tessel::Vela::Validation::Data
