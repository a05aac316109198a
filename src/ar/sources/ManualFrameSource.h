// ManualFrameSource: a frame source fed by code — tests, tools and demos push frames with Push(), and
// the session takes the newest one each frame step (older ones not yet taken are skipped, as with a
// live camera). Availability is a settable flag, so selection logic can be exercised.
//
// Ownership: a component of a child of the session object. Thread affinity: main thread.
#pragma once

#include "ar/sources/FrameSource.h"

namespace Tessel::AR {

class ManualFrameSource : public FrameSource {
public:
    bool Available = true;
    bool HeadMounted = false;
    // When set, Open fails with this text.
    std::string OpenError;

    // Queues a frame for the session's next frame step.
    void Push(std::shared_ptr<const InputFrameData> frame) { pending = std::move(frame); }
    bool isOpen() const { return opened; }
    int openCount() const { return opens; }

    std::string TypeName() const override { return "tessel.ManualFrameSource"; }
    bool IsAvailable() override { return Available; }
    bool IsHMD() const override { return HeadMounted; }
    bool Open(std::string& error) override {
        ++opens;
        if (!OpenError.empty()) {
            error = OpenError;
            return false;
        }
        opened = true;
        return true;
    }
    void Close() override { opened = false; }
    std::shared_ptr<const InputFrameData> TakeFrame() override { return std::exchange(pending, nullptr); }

private:
    std::shared_ptr<const InputFrameData> pending;
    bool opened = false;
    int opens = 0;
};

}  // namespace Tessel::AR
