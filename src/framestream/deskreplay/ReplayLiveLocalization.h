// ReplayLiveLocalization: a desk replay without saved results localizes the replayed frames against
// a live service. Before the toolbar starts (so the tracker is enabled with the service when the
// session assembles) it gives the tracker its own service configuration and enables it; each answer
// goes to `answered`, and after the tracker placed the map for a taken Found answer, the placed block
// root goes to `placed`. The localize toolbar starts paused ("暂停定位" on); Resume switches that off
// as a user would.
//
// Ownership: a member of DeskReplay; subscribes to the scene's tracker until Stop. Thread affinity:
// main thread.
#pragma once

#include "ar/frames/Pose.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "service/catalogue/CLSInfo.h"

#include <functional>
#include <optional>

namespace Tessel::AR {
class VelaTrackerFrameFilter;
class VelaTrackerLocalizationResponse;
}  // namespace Tessel::AR

namespace Tessel::Vela::Validation {

class ReplayLiveLocalization {
public:
    // An answer of the service; true when it was taken (marked), so that its placement is followed.
    using Answered = std::function<bool(const AR::VelaTrackerLocalizationResponse&)>;
    // The block root placed for a taken Found answer to the frame of `timestamp`.
    using Placed = std::function<void(double timestamp, const AR::Pose& root)>;

    // Points the scene's tracker at `service`; false when there is no tracker or the service has no
    // server address (logged).
    bool Start(const Vela::Service::CLSInfo& service, Answered answered, Placed placed);
    bool active() const { return static_cast<bool>(answerHandle); }
    // Switches the localize toolbar's pause ("ResolveToggle") off.
    static void Resume();
    // Another recording is open: a placement still awaited is not followed.
    void Reset() { awaited.reset(); }
    void Stop();

private:
    void OnAnswer(const AR::VelaTrackerLocalizationResponse& response);
    void OnPlaced();

    Engine::Ref<AR::VelaTrackerFrameFilter> tracker;
    Answered answered;
    Placed placed;
    std::optional<double> awaited;  // the frame of the live answer whose placement comes next
    Engine::EventHandle answerHandle, placedHandle;
};

}  // namespace Tessel::Vela::Validation
