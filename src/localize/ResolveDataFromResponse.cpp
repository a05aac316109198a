/*
 * Copies one tracker answer into plain record data that no longer depends on the tracker's
 * handles. FactsOfResponse opens the frame and camera handles in an inner scope where two guards
 * give them back, then reads the rest from the response itself; ResolveDataFromResponse passes the
 * resulting facts to the record's constructor.
 */
#include "localize/ResolveDataFromResponse.h"

namespace Tessel::Vela::Validation {

namespace {

// Releases a handle when the scope ends, however it ends.
template <class HandleType> class ReleaseOnExit {
public:
    explicit ReleaseOnExit(HandleType& handle) : held(handle) {}
    ~ReleaseOnExit() {
        // The guard refers to the caller's handle rather than a copy, so it notices an early
        // Release there and does not release twice.
        if (held.isLive()) held.Release();
    }
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;

private:
    HandleType& held;
};

}  // namespace

Data::TrackerResponseFacts FactsOfResponse(const AR::VelaTrackerLocalizationResponse& response) {
    Data::TrackerResponseFacts facts;
    {
        // Each guard directly follows its handle, so a getter that throws further down still gives
        // back what was obtained. Guards go in reverse order: the camera parameters are released
        // before the frame they came from, and both before the instances are read below.
        AR::InputFrame frame = response.inputFrame();
        ReleaseOnExit frameRelease(frame);
        AR::CameraParameters camera = frame.cameraParameters();
        ReleaseOnExit cameraRelease(camera);
        facts.frameTimestamp = frame.timestamp();
        facts.hasSpatialInformation = frame.hasSpatialInformation();
        facts.trackingStatus = frame.trackingStatus();
        const glm::ivec2 size = camera.size();
        const glm::vec2 focal = camera.focalLength();
        const glm::vec2 principal = camera.principalPoint();
        facts.camera.size = {size.x, size.y};
        facts.camera.focalLength = {focal.x, focal.y};
        facts.camera.principalPoint = {principal.x, principal.y};
    }
    facts.acceleration = response.acceleration();
    facts.location = response.location();
    facts.status = response.status();
    for (const AR::VelaTrackerBlockInstance& instance : response.instances()) {
        Data::BlockInstance block;
        block.blockId = instance.blockId();
        block.name = instance.name();
        block.pose = instance.pose().data;
        facts.instances.push_back(std::move(block));
    }
    facts.serverResponseDuration = response.serverResponseDuration();
    facts.serverCalculationDuration = response.serverCalculationDuration();
    facts.errorMessage = response.errorMessage();
    facts.extraInfo = response.extraInfo();
    return facts;
}

Data::ResolveData ResolveDataFromResponse(const AR::VelaTrackerLocalizationResponse& response) {
    return Data::ResolveData(FactsOfResponse(response));
}

}  // namespace Tessel::Vela::Validation
