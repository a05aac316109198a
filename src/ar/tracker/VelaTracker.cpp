#include "ar/tracker/VelaTracker.h"

#include "ar/frames/JpegCodec.h"
#include "base/Log.h"

#include <chrono>

namespace Tessel::AR {

namespace {

// The picture turned by 180°: the pixels in reverse order.
ImageBuffer::Bytes TurnedJpeg(const ImageBuffer& image, int quality) {
    const std::span<const std::uint8_t> rgb = image.Rgb();
    std::vector<std::uint8_t> turned(rgb.size());
    const std::size_t pixels = rgb.size() / 3;
    for (std::size_t i = 0; i < pixels; ++i) {
        // Pixel i moves to place pixels - 1 - i while its three colour bytes keep their order: of
        // 4 pixels, bytes 0 to 2 move to 9 to 11. A half turn leaves width and height as they
        // were.
        for (std::size_t c = 0; c < 3; ++c) turned[3 * (pixels - 1 - i) + c] = rgb[3 * i + c];
    }
    return std::make_shared<const std::vector<std::uint8_t>>(
        JpegCodec::EncodeRgb(turned, image.width(), image.height(), quality));
}

// Does not jump when the wall clock is set, which would upset pacing and timeouts. Its zero point
// is arbitrary, so only differences between two readings mean anything.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Holds what Finish needs once the answer comes. The shared pointer keeps the frame alive for the
// whole request, and the context is a copy, so each answer carries the readings offered with its
// own frame.
struct VelaTracker::Exchange {
    std::unique_ptr<LocalizationCall> request;  // null for an answer made without sending
    std::shared_ptr<const InputFrameData> frame;
    VelaTrackerFrameContext context;
    double sentAt = 0;
};

VelaTracker::VelaTracker(VelaTrackerOptions initial, LocalizationSender send, Clock source)
    : options(std::move(initial)),
      sender(send ? std::move(send) : LocalizationSender(HttpLocalizationSender)),
      clock(source ? std::move(source) : Clock(SteadySeconds)) {}

// A request still running is told to stop before its owner goes away. The request is null-checked
// because an Exchange may exist without one.
VelaTracker::~VelaTracker() {
    if (inFlight && inFlight->request) inFlight->request->Abort();
}

void VelaTracker::Start() { running = true; }

void VelaTracker::Stop() {
    running = false;
    Reset();
}

// Also drops an immediate answer that Poll has not collected. `running`, the counters and
// lastFields stay, so a running tracker can send the next frame at once.
void VelaTracker::Reset() {
    if (inFlight && inFlight->request) inFlight->request->Abort();
    inFlight.reset();
    immediateAnswer.reset();
    lastSendTime = Tessel::Optional<double>::CreateNone();
}

bool VelaTracker::OfferFrame(const std::shared_ptr<const InputFrameData>& frame,
                             const VelaTrackerFrameContext& context) {
    if (!running || !frame || inFlight || immediateAnswer) return false;
    if (!options.resultPoseType.EnableLocalization || !options.service.IsComplete()) return false;
    const double now = clock();
    const double paceTime = options.paceByFrameTime ? frame->timestamp : now;
    if (lastSendTime.OnSome()) {
        const double since = paceTime - lastSendTime.Value();
        if (since >= 0.0 && since < options.minimumRequestInterval) return false;
    }
    if (!frame->image) return false;

    LocalizationRequestFields fields;
    fields.apiKey = options.service.APIKey;
    fields.appId = options.service.AppID;
    fields.frameTimestamp = frame->timestamp;
    fields.imageWidth = frame->image->width();
    fields.imageHeight = frame->image->height();
    fields.focalLength = frame->cameraParameters.focalLength;
    fields.principalPoint = frame->cameraParameters.principalPoint;
    fields.imageRotation = context.imageRotation;
    if (frame->hasSpatialInformation) {
        fields.trackingStatus = frame->trackingStatus;
        fields.cameraPose = frame->cameraPose;
    }
    fields.message = options.requestMessage.ValueOrDefault(std::string());
    fields.allowNonTfsRemote = options.fallbacks.AllowNonTfsRemote;
    fields.accelerometer = context.acceleration;
    fields.location = context.location;
    // A frame the server would answer as malformed is skipped, not sent; the pacing is left as it
    // was so that the next sound frame goes out at once.
    if (const Tessel::Optional<std::string> problem = LocalizationExchange::FieldsProblem(fields); problem.OnSome()) {
        if (skippedCount++ % SkippedFrameWarningEvery == 0) {
            Engine::Log::Warning("localization: frame at {} is not sent ({} such frames so far): {}",
                                 LocalizationExchange::DoubleText(frame->timestamp), skippedCount, problem.Value());
        }
        return false;
    }
    lastSendTime = Tessel::Optional<double>::CreateSome(paceTime);
    if (options.waitToSend) options.waitToSend();

    auto exchange = std::make_unique<Exchange>();
    exchange->frame = frame;
    exchange->context = context;
    exchange->sentAt = options.waitToSend ? clock() : now;

    const Tessel::Optional<std::string> endpoint = LocalizationExchange::EndpointOf(options.service.ServerAddress);
    if (endpoint.OnNone()) {
        // Nothing leaves the device without TLS; the caller sees the refusal as an answer.
        LocalizationAnswer refusal;
        refusal.errorMessage = Tessel::Optional<std::string>::CreateSome("the server address must start with https://");
        immediateAnswer = Finish(*exchange, refusal, Tessel::Optional<double>::CreateNone());
        return true;
    }

    try {
        fields.image = options.sendImageTurned ? TurnedJpeg(*frame->image, options.jpegQuality)
                                               : frame->image->Jpeg(options.jpegQuality);
    } catch (const std::exception& error) {
        LocalizationAnswer failure;
        failure.errorMessage = Tessel::Optional<std::string>::CreateSome(std::string("image: ") + error.what());
        immediateAnswer = Finish(*exchange, failure, Tessel::Optional<double>::CreateNone());
        return true;
    }

    const std::string timestamp = LocalizationExchange::CurrentTimestamp();
    lastFields = LocalizationExchange::TextFields(fields, timestamp);
    Engine::MultipartForm form = LocalizationExchange::BuildForm(fields, options.service.APISecret, timestamp);
    const std::string contentType = form.ContentType();
    exchange->request = sender(endpoint.Value(), form.Encode(), contentType);
    if (!exchange->request) {
        LocalizationAnswer failure;
        failure.errorMessage = Tessel::Optional<std::string>::CreateSome("the request could not be started");
        immediateAnswer = Finish(*exchange, failure, Tessel::Optional<double>::CreateNone());
        return true;
    }
    inFlight = std::move(exchange);
    ++sentCount;
    return true;
}

std::optional<VelaTrackerLocalizationResponse> VelaTracker::Poll() {
    if (immediateAnswer) {
        std::optional<VelaTrackerLocalizationResponse> answer = std::move(immediateAnswer);
        immediateAnswer.reset();
        return answer;
    }
    if (!inFlight) return std::nullopt;
    LocalizationCall& request = *inFlight->request;
    const double now = clock();
    if (!request.IsDone()) {
        if (now - inFlight->sentAt < options.requestTimeout) return std::nullopt;
        request.Abort();
        LocalizationAnswer timeout;
        timeout.status = VelaTrackerLocalizationStatus::RequestTimeout;
        timeout.errorMessage = Tessel::Optional<std::string>::CreateSome(
            fmt::format("no answer within {} s", LocalizationExchange::DoubleText(options.requestTimeout)));
        Engine::Log::Warning("localization request to {} timed out", request.RedactedUrl());
        return Finish(*inFlight, timeout, Tessel::Optional<double>::CreateNone());
    }
    const std::optional<Engine::HttpTimings> timings = request.Timings();
    const double duration = timings ? timings->total : now - inFlight->sentAt;
    if (request.ConnectionFailed()) {
        LocalizationAnswer failure;
        failure.errorMessage = Tessel::Optional<std::string>::CreateSome(request.Error());
        Engine::Log::Warning("localization request to {} failed: {}", request.RedactedUrl(), request.Error());
        return Finish(*inFlight, failure, Tessel::Optional<double>::CreateNone());
    }
    const LocalizationAnswer answer = LocalizationExchange::ParseAnswer(request.Status(), request.Body());
    if (answer.status == VelaTrackerLocalizationStatus::UnknownError) {
        Engine::Log::Warning("localization request to {}: {}", request.RedactedUrl(),
                             answer.errorMessage.ValueOrDefault("unknown error"));
    }
    return Finish(*inFlight, answer, Tessel::Optional<double>::CreateSome(duration), timings);
}

VelaTrackerLocalizationResponse VelaTracker::Finish(Exchange& exchange, const LocalizationAnswer& answer,
                                                    Tessel::Optional<double> responseDuration,
                                                    std::optional<Engine::HttpTimings> timings) {
    auto data = std::make_shared<VelaTrackerLocalizationResponseData>();
    data->frame = exchange.frame;
    data->acceleration = exchange.context.acceleration;
    data->location = exchange.context.location;
    data->status = answer.status;
    data->instances = answer.instances;
    data->serverResponseDuration = responseDuration;
    data->serverCalculationDuration = answer.calculationDuration;
    data->errorMessage = answer.errorMessage;
    data->extraInfo = answer.extraInfo;
    data->exchangeTimings = timings;
    if (inFlight.get() == &exchange) inFlight.reset();
    return VelaTrackerLocalizationResponse(std::move(data));
}

}  // namespace Tessel::AR
