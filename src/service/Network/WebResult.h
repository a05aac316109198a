// Result records of the service client: the decoded JSON answers of the servers.
//
// WebResult is the base of every answer; DevCenterResult (account portal and developer centre,
// "code"/"message"), CloudServiceResult (cloud services, "statusCode"/"status"/"code" and
// "msg"/"message") and LoginResult are the common bases of the concrete answers of the catalogue.
// Each record lists its JSON members in VisitFields (see service/Json/JsonFields.h for the field
// rules) and overrides ToJson() with the same list. Records are plain values, created and read on the
// main thread.
#pragma once

#include "primitives/Optional.h"
#include "service/Json/JsonFields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Tessel::Vela::Service::Network {

class WebResult {
public:
    virtual ~WebResult() = default;

    // The whole response text; not part of the JSON. Set after decoding.
    std::string RawText;

    virtual std::int32_t GetStatusCode() const { return 0; }
    virtual std::string GetMsg() const { return {}; }
    std::int32_t StatusCode() const { return GetStatusCode(); }
    std::string Msg() const { return GetMsg(); }

    // The record as JSON text, by the same field rules as decoding.
    virtual std::string ToJson() const { return "{}"; }

    template <class Self, class Visitor> static void VisitFields(Self&, Visitor&) {}

    // True for records whose answer text carries credentials: such text is never written to a log.
    static constexpr bool RawTextHoldsSecrets = false;

    // A T decoded from `text` by the field rules, or null for a null or empty text. Throws
    // Json::JsonArgumentError when the text is not a JSON object, Json::JsonFieldError for a member of
    // the wrong kind.
    template <class T> static std::shared_ptr<T> FromJson(std::string_view text) {
        if (text.empty()) return nullptr;
        auto record = std::make_shared<T>();
        Json::DecodeObject(text, *record);
        return record;
    }
};

class DevCenterResult : public WebResult {
public:
    std::int32_t code = 0;
    std::string message;

    std::int32_t GetStatusCode() const override { return code; }
    std::string GetMsg() const override { return message; }
    std::string ToJson() const override { return Json::Write(*this); }

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("code", self.code);
        visit("message", self.message);
    }
};

class CloudServiceResult : public WebResult {
public:
    static constexpr std::int32_t NoCode = -999;

    std::int32_t statusCode = NoCode;
    std::int32_t status = NoCode;
    std::int32_t code = NoCode;
    Optional<std::string> msg;
    Optional<std::string> message;
    std::int64_t timestamp = 0;

    // The first of statusCode, status and code that came, else code (-999 when none came).
    std::int32_t GetStatusCode() const override;
    // msg when it came, else message, else "".
    std::string GetMsg() const override;
    std::int64_t Timestamp() const { return timestamp; }
    std::string ToJson() const override { return Json::Write(*this); }

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("statusCode", self.statusCode);
        visit("status", self.status);
        visit("code", self.code);
        visit("msg", self.msg);
        visit("message", self.message);
        visit("timestamp", self.timestamp);
    }
};

class LoginResult : public DevCenterResult {
public:
    std::string apiKey;
    std::string apiSecret;
    std::string token;

    static constexpr bool RawTextHoldsSecrets = true;
    std::string ToJson() const override { return Json::Write(*this); }

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        DevCenterResult::VisitFields(self, visit);
        visit("apiKey", self.apiKey);
        visit("apiSecret", self.apiSecret);
        visit("token", self.token);
    }
};

}  // namespace Tessel::Vela::Service::Network
