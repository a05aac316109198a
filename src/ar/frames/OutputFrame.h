// OutputFrame: a handle to what the session made of one input frame, as the session's FrameUpdate
// and FrameChange events carry it. The session owns the handle it passes to its events and releases
// it after the raise; inputFrame() gives a new handle that the receiver releases.
// Thread affinity: see Handle.
#pragma once

#include "ar/frames/Handle.h"
#include "ar/frames/InputFrame.h"

#include <memory>

namespace Tessel::AR {

struct OutputFrameData {
    std::shared_ptr<const InputFrameData> input;
};

class OutputFrame : public Handle<OutputFrameData, HandleKind::OutputFrame> {
public:
    using Handle::Handle;

    InputFrame inputFrame() const { return InputFrame(Get("inputFrame").input); }
    OutputFrame Share() const { return OutputFrame(ShareData("Share")); }
};

}  // namespace Tessel::AR
