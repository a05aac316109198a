#include "base/HttpRequest.h"

#include "base/HttpClient.h"
#include "base/UrlText.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace Tessel::Engine {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

float Fraction(std::int64_t now, std::int64_t total) {
    if (total <= 0) return 0.0f;
    return std::clamp(static_cast<float>(static_cast<double>(now) / static_cast<double>(total)), 0.0f, 1.0f);
}

}  // namespace

std::string_view ToString(HttpMethod method) {
    switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Delete: return "DELETE";
    }
    return "GET";
}

HttpRequest::HttpRequest(HttpMethod method, std::string url) : requestMethod(method), requestUrl(std::move(url)) {}

HttpRequest::~HttpRequest() = default;

std::shared_ptr<HttpRequest> HttpRequest::Create(HttpMethod method, std::string url) {
    return std::shared_ptr<HttpRequest>(new HttpRequest(method, std::move(url)));
}

std::shared_ptr<HttpRequest> HttpRequest::CreateCompleted(HttpMethod method, std::string url, HttpResult outcome,
                                                          long status, std::string body, std::string error) {
    auto request = Create(method, std::move(url));
    request->sent = true;
    request->responseBody = std::move(body);
    if (outcome == HttpResult::InProgress) outcome = HttpResult::ConnectionError;
    request->Finish(outcome, outcome == HttpResult::ConnectionError ? 0 : status, std::move(error));
    return request;
}

std::string HttpRequest::RedactedUrl() const { return RedactUrl(requestUrl); }

void HttpRequest::SetRequestHeader(std::string name, std::string value) {
    for (auto& [existing, existingValue] : headers) {
        if (EqualsIgnoreCase(existing, name)) {
            existingValue = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::SetBody(std::string bytes, std::string_view contentType) {
    requestBody = std::move(bytes);
    const bool hasType = std::any_of(headers.begin(), headers.end(),
                                     [](const auto& header) { return EqualsIgnoreCase(header.first, "Content-Type"); });
    if (!hasType && !contentType.empty()) headers.emplace_back("Content-Type", std::string(contentType));
}

void HttpRequest::Send() {
    if (sent) return;
    sent = true;
    HttpClient::Submit(shared_from_this());
}

void HttpRequest::Abort() {
    if (isDone()) return;
    if (!sent) {
        sent = true;
        Finish(HttpResult::ConnectionError, 0, "Request aborted");
        return;
    }
    abortRequested.store(true, std::memory_order_relaxed);
    HttpClient::Abort(shared_from_this());
}

void HttpRequest::Finish(HttpResult result, long statusCode, std::string text) {
    std::function<void()> notify;
    {
        std::lock_guard lock(finishLock);
        outcome = result;
        status = statusCode;
        errorText = std::move(text);
        done.store(true, std::memory_order_release);
        notify = std::move(finished);
        finished = nullptr;
    }
    if (notify) notify();
}

void HttpRequest::OnFinished(std::function<void()> notify) {
    {
        std::lock_guard lock(finishLock);
        if (!isDone()) {
            finished = std::move(notify);
            return;
        }
    }
    if (notify) notify();
}

HttpResult HttpRequest::result() const { return isDone() ? outcome : HttpResult::InProgress; }

long HttpRequest::responseCode() const { return isDone() ? status : 0; }

std::string HttpRequest::error() const { return isDone() ? errorText : std::string(); }

std::string HttpRequest::protocol() const {
    if (!isDone()) return {};
    switch (httpVersion) {
    case CURL_HTTP_VERSION_2_0: return "HTTP/2";
    case CURL_HTTP_VERSION_1_1: return "HTTP/1.1";
    case CURL_HTTP_VERSION_1_0: return "HTTP/1.0";
    default: return {};
    }
}

std::optional<HttpTimings> HttpRequest::timings() const {
    return isDone() ? exchangeTimings : std::optional<HttpTimings>();
}

const std::string& HttpRequest::text() const {
    static const std::string empty;
    return isDone() ? responseBody : empty;
}

float HttpRequest::downloadProgress() const {
    if (isDone()) return 1.0f;
    return Fraction(downloadNow.load(std::memory_order_relaxed), downloadTotal.load(std::memory_order_relaxed));
}

float HttpRequest::uploadProgress() const {
    if (isDone()) return 1.0f;
    return Fraction(uploadNow.load(std::memory_order_relaxed), uploadTotal.load(std::memory_order_relaxed));
}

}  // namespace Tessel::Engine
