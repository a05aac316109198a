#include "framestream/playback/CameraAspectCheck.h"

#include "ar/session/ARAssembly.h"
#include "ar/frames/OutputFrame.h"
#include "base/Log.h"
#include "engine/platform/Screen.h"

namespace Tessel::Vela::Validation {

void CameraAspectCheck::Check(const AR::OutputFrame& frame, const AR::ARAssembly* assembly) {
    if (!frame) return;
    AR::InputFrame input = frame.inputFrame();
    if (!input) return;
    if (input.hasCameraParameters() && Engine::Screen::height() > 0) {
        AR::CameraParameters parameters = input.cameraParameters();
        const glm::ivec2 size = parameters.size();
        const int orientation = parameters.imageOrientation(assembly ? assembly->Display.Rotation() : 0);
        parameters.Release();
        if (size.y > 0) {
            float c = static_cast<float>(size.x) / static_cast<float>(size.y);
            if (orientation == 90 || orientation == 270) c = 1.0f / c;
            const float screen =
                static_cast<float>(Engine::Screen::width()) / static_cast<float>(Engine::Screen::height());
            const float r = c / screen;
            if (r != preAspect) {
                if (r > 1.5f || r < 0.667f) {
                    Engine::Log::Warning(
                        "aspect ratio not match (screen={} device={}), you are losing too much of view", screen, c);
                }
                preAspect = r;
            }
        }
    }
    input.Release();
}

}  // namespace Tessel::Vela::Validation
