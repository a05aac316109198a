#include "routes/Replies.h"

#include <chrono>

namespace Tessel::Vela::LocalCloud {

int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Reply JsonReply(int status, const Json& body) {
    Reply reply;
    reply.Status = status;
    // Client text (names, query values) may hold bytes that are not UTF-8; they are replaced
    // rather than failing the whole answer.
    reply.Body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return reply;
}

Reply PlainError(int status, const std::string& message) {
    Json body;
    body["code"] = status;
    body["message"] = message;
    body["statusCode"] = status;
    body["msg"] = message;
    return JsonReply(status, body);
}

Reply DevCenterSuccess(Json body) {
    Json out;
    out["code"] = 0;
    out["message"] = "success";
    for (auto& [key, value] : body.items()) out[key] = value;
    return JsonReply(200, out);
}

Reply DevCenterError(int status, const std::string& message) {
    Json body;
    body["code"] = status;
    body["message"] = message;
    return JsonReply(status, body);
}

Reply CloudSuccess(Json result) {
    Json body;
    body["statusCode"] = 0;
    body["msg"] = "success";
    body["timestamp"] = NowMilliseconds();
    body["result"] = std::move(result);
    return JsonReply(200, body);
}

Reply CloudSuccessWithoutResult() {
    Json body;
    body["statusCode"] = 0;
    body["msg"] = "success";
    body["timestamp"] = NowMilliseconds();
    return JsonReply(200, body);
}

Reply CloudError(int status, const std::string& message) {
    Json body;
    body["statusCode"] = status;
    body["msg"] = message;
    body["timestamp"] = NowMilliseconds();
    return JsonReply(status, body);
}

}  // namespace Tessel::Vela::LocalCloud
