// JSON reply builders for the two answer families of the cloud: developer-centre and portal answers
// carry "code" and "message"; service API answers carry "statusCode", "msg", "timestamp" and
// "result". Error replies keep the HTTP status and the code in the body equal.
#pragma once

#include "routes/Exchange.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Tessel::Vela::LocalCloud {

using Json = nlohmann::ordered_json;

Reply JsonReply(int status, const Json& body);

// Generic error understood by both families: {"code", "message", "statusCode", "msg"}.
Reply PlainError(int status, const std::string& message);

// Developer-centre family.
Reply DevCenterSuccess(Json body);  // adds "code": 0, "message": "success" in front
Reply DevCenterError(int status, const std::string& message);

// Service API family.
Reply CloudSuccess(Json result);
Reply CloudSuccessWithoutResult();
Reply CloudError(int status, const std::string& message);

// UTC milliseconds since 1970.
int64_t NowMilliseconds();

}  // namespace Tessel::Vela::LocalCloud
