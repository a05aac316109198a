// FrameInput: facts about the camera frame a localization request sent — its timestamp, motion
// tracking status, and the camera intrinsics raw and, when the service reported a rotation, rotated.
// The rotation and the five rotated fields are all holding or all empty. A plain record of a result
// record; the owner of the record owns it. No thread affinity.
#pragma once

#include "ar/frames/MotionTrackingStatus.h"
#include "localize/data/ExtraInfo.h"
#include "localize/data/IntrinsicsRotation.h"
#include "primitives/Optional.h"

#include <array>
#include <cstdint>
#include <string>

namespace Tessel::Vela::Validation::Data {

struct FrameInput {
    double timestamp = 0;
    Tessel::Optional<Tessel::AR::MotionTrackingStatus> vioStatus;  // only when the frame has spatial information
    Tessel::Optional<std::int32_t> rotation;
    Tessel::Optional<std::array<float, 2>> focalLengthRotated;
    Tessel::Optional<std::array<float, 2>> principalPointRotated;
    std::array<float, 2> focalLengthRaw{};
    std::array<float, 2> principalPointRaw{};
    std::int32_t widthRaw = 0;
    std::int32_t heightRaw = 0;
    Tessel::Optional<std::int32_t> widthRotated;
    Tessel::Optional<std::int32_t> heightRotated;

    // Empty record (timestamp 0), for reading.
    FrameInput() = default;
    // The frame's facts: raw intrinsics from `camera`; with `extra`, its rotation and the intrinsics
    // rotated by it (IntrinsicsRotation.h); without, the rotation and rotated fields stay empty.
    FrameInput(double timestamp, Tessel::Optional<Tessel::AR::MotionTrackingStatus> vioStatus,
               const CameraIntrinsics& camera, const Tessel::Optional<ExtraInfo>& extra);

    // "VIO Status: <name or ->" NL "Rotation: <degrees or ->".
    std::string ToString() const;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("timestamp", self.timestamp);
        visit("vioStatus", self.vioStatus);
        visit("rotation", self.rotation);
        visit("focalLengthRotated", self.focalLengthRotated);
        visit("principalPointRotated", self.principalPointRotated);
        visit("focalLengthRaw", self.focalLengthRaw);
        visit("principalPointRaw", self.principalPointRaw);
        visit("widthRaw", self.widthRaw);
        visit("heightRaw", self.heightRaw);
        visit("widthRotated", self.widthRotated);
        visit("heightRotated", self.heightRotated);
    }

    bool operator==(const FrameInput&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data
