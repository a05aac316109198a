// LocalizationCall: one localization exchange in flight, as VelaTracker sees it — started by a
// LocalizationSender with the endpoint, the encoded form and its content type, then polled once per
// frame until IsDone(). The default sender (HttpLocalizationSender) uses the engine's HTTP client with
// verified TLS and reports the exchange's own timings (Timings); tests and simulators give the
// tracker a sender of their own.
// Thread affinity: main thread.
#pragma once

#include "base/HttpRequest.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::AR {

class LocalizationCall {
public:
    virtual ~LocalizationCall() = default;
    virtual bool IsDone() const = 0;
    // Done without an HTTP answer (connection, TLS, abort).
    virtual bool ConnectionFailed() const = 0;
    // HTTP status of the answer (0 without one).
    virtual long Status() const = 0;
    virtual const std::string& Body() const = 0;
    // Why the exchange failed; empty on success.
    virtual std::string Error() const = 0;
    virtual void Abort() = 0;
    // How long the exchange's parts took, measured where it ran (the HTTP client's network thread),
    // once it is done with an HTTP answer; empty when the call cannot tell (the tracker then times
    // it from sending to the poll that saw it done).
    virtual std::optional<Engine::HttpTimings> Timings() const { return std::nullopt; }
    // The endpoint as it may be logged.
    virtual std::string RedactedUrl() const = 0;
};

using LocalizationSender =
    std::function<std::unique_ptr<LocalizationCall>(const std::string& url, std::string body, std::string contentType)>;

// Sends with the engine's HttpClient (POST).
std::unique_ptr<LocalizationCall> HttpLocalizationSender(const std::string& url, std::string body,
                                                         std::string contentType);

}  // namespace Tessel::AR
