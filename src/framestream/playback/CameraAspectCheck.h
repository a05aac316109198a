// CameraAspectCheck: warns when the replayed camera image's aspect is far from the screen's, so that
// much of the view is cut. Warns once per change of the ratio, not every frame.
//
// Ownership: a plain value, a member of the playback toolbar. Thread affinity: main thread.
#pragma once

namespace Tessel::AR {
class ARAssembly;
class OutputFrame;
}  // namespace Tessel::AR

namespace Tessel::Vela::Validation {

class CameraAspectCheck {
public:
    // Compares the frame's image aspect (for the display's rotation of `assembly`, when given) with
    // the screen's; releases the handles it takes.
    void Check(const AR::OutputFrame& frame, const AR::ARAssembly* assembly);
    // The image aspect divided by the screen aspect at the last change; 0 before the first.
    float ratio() const { return preAspect; }

private:
    float preAspect = 0;
};

}  // namespace Tessel::Vela::Validation
