// VelaTracker: the tracker's engine part — it decides which frames go to the localization service,
// sends them (docs/localization-exchange.md) over the engine's HTTP client and turns each answer into a
// VelaTrackerLocalizationResponse. VelaTrackerFrameFilter creates one when its session assembles and
// feeds it frames; everything about the scene (placing the map) stays in the filter.
//
// Pacing: one request in flight; a frame is sent only when none is and at least minimumRequestInterval
// seconds have passed since the previous send — on the steady clock, or, with paceByFrameTime, between
// the timestamps of the frames sent (a replay paced by its recording sends the same frames however fast
// the machine is; a frame older than the last one sent, after a seek back, may go at once). An exchange that takes
// longer than requestTimeout is aborted and answered RequestTimeout. The response time is the exchange's own, as the
// HTTP client measured it on its network thread (LocalizationCall::Timings), so it does not depend on how often the
// frame loop polls; the answer itself is still delivered from Poll on the main thread. Only a sender that reports no
// timings is timed here, from sending to the poll that sees the finished exchange.
//
// Reset() forgets the localization state: a running exchange is abandoned (its answer is never
// delivered) and the pacing starts afresh. Stop() does the same and sends nothing until Start().
//
// Ownership: owned by the filter. Thread affinity: main thread (the HTTP client works on its own thread
// and is only polled from here). The secret never reaches a log line; addresses are logged redacted.
#pragma once

#include "ar/frames/InputFrameData.h"
#include "ar/tracker/LocalizationCall.h"
#include "ar/tracker/LocalizationExchange.h"
#include "ar/tracker/VelaTrackerLocalizationResponse.h"
#include "ar/tracker/VelaTrackerSettings.h"
#include "primitives/Optional.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::AR {

struct VelaTrackerOptions {
    VelaLocalizationServiceConfig service;
    FallbackOptions fallbacks;
    ResultPoseTypeParameters resultPoseType;
    Tessel::Optional<std::string> requestMessage;  // empty: the empty text is sent
    double minimumRequestInterval = 1.0;           // seconds between two sends
    bool paceByFrameTime = false;                  // the interval counts frame timestamps, not the clock
    // Called on the caller's thread once a frame is chosen, just before its request starts; it may
    // block until the request may go (replays that share a service group's rate wait for their slot).
    std::function<void()> waitToSend;
    double requestTimeout = 10.0;  // seconds until RequestTimeout
    int jpegQuality = 85;          // for frames that have no JPEG form yet
    // A test setting that simulates a broken client: the picture is sent turned by 180° (its
    // intrinsics and rotation unchanged), as a client with a wrong orientation step would.
    bool sendImageTurned = false;
};

// What one frame brings besides its data: the readings to send with it and the image orientation.
struct VelaTrackerFrameContext {
    Tessel::Optional<AccelerometerResult> acceleration;
    Tessel::Optional<LocationResult> location;
    int imageRotation = 0;
};

class VelaTracker {
public:
    using Clock = std::function<double()>;  // seconds, monotonic

    // An empty sender sends with the engine's HTTP client; an empty clock is the steady clock.
    explicit VelaTracker(VelaTrackerOptions options, LocalizationSender sender = {}, Clock clock = {});
    ~VelaTracker();
    VelaTracker(const VelaTracker&) = delete;
    VelaTracker& operator=(const VelaTracker&) = delete;

    // Settings take effect for the next frame offered.
    void SetOptions(const VelaTrackerOptions& value) { options = value; }
    const VelaTrackerOptions& Options() const { return options; }

    void Start();
    void Stop();
    bool started() const { return running; }
    void Reset();

    // Offers a frame; sends it when the tracker runs, localization is enabled, the service settings are
    // complete and the pacing allows. Returns true when it was sent (or answered at once, for an
    // address that is not https). A frame whose values cannot go out (LocalizationExchange::
    // FieldsProblem) is skipped with a warning and counted.
    bool OfferFrame(const std::shared_ptr<const InputFrameData>& frame, const VelaTrackerFrameContext& context);

    // The answer of the exchange that just finished (or timed out), if any; at most one per call.
    std::optional<VelaTrackerLocalizationResponse> Poll();

    bool requestInFlight() const { return inFlight != nullptr; }
    // The text fields of the last request sent (without the signature), for diagnostics and tests.
    const std::vector<std::pair<std::string, std::string>>& lastRequestFields() const { return lastFields; }
    int requestsSent() const { return sentCount; }
    // Frames skipped because their values could not be sent.
    int framesSkipped() const { return skippedCount; }

private:
    struct Exchange;
    VelaTrackerLocalizationResponse Finish(Exchange& exchange, const LocalizationAnswer& answer,
                                           Tessel::Optional<double> responseDuration,
                                           std::optional<Engine::HttpTimings> timings = std::nullopt);

    VelaTrackerOptions options;
    LocalizationSender sender;
    Clock clock;
    bool running = false;
    Tessel::Optional<double> lastSendTime;
    std::unique_ptr<Exchange> inFlight;
    std::optional<VelaTrackerLocalizationResponse> immediateAnswer;
    std::vector<std::pair<std::string, std::string>> lastFields;
    int sentCount = 0;
    int skippedCount = 0;
    // A camera that gives one malformed frame usually gives many: the first and every 100th is logged.
    static constexpr int SkippedFrameWarningEvery = 100;
};

}  // namespace Tessel::AR
