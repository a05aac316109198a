#include "ar/tracker/LocalizationCall.h"

namespace Tessel::AR {

namespace {

class HttpLocalizationCall final : public LocalizationCall {
public:
    explicit HttpLocalizationCall(std::shared_ptr<Engine::HttpRequest> started) : request(std::move(started)) {}
    // Dropping the call cancels an exchange still in flight, so an owner can simply let go of it.
    ~HttpLocalizationCall() override {
        if (!request->isDone()) request->Abort();
    }

    bool IsDone() const override { return request->isDone(); }
    bool ConnectionFailed() const override { return request->result() == Engine::HttpResult::ConnectionError; }
    long Status() const override { return request->responseCode(); }
    const std::string& Body() const override { return request->text(); }
    std::string Error() const override { return request->error(); }
    void Abort() override { request->Abort(); }
    std::string RedactedUrl() const override { return request->RedactedUrl(); }
    std::optional<Engine::HttpTimings> Timings() const override { return request->timings(); }

private:
    std::shared_ptr<Engine::HttpRequest> request;
};

}  // namespace

std::unique_ptr<LocalizationCall> HttpLocalizationSender(const std::string& url, std::string body,
                                                         std::string contentType) {
    auto request = Engine::HttpRequest::Create(Engine::HttpMethod::Post, url);
    // The body has to be in place before Send. The caller receives a call that has already been
    // started.
    request->SetBody(std::move(body), contentType);
    request->Send();
    return std::make_unique<HttpLocalizationCall>(std::move(request));
}

}  // namespace Tessel::AR
