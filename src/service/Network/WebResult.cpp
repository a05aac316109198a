/*
 * Picks the code and message of a cloud answer from alternative members; a code of 0 counts as
 * present, only -999 as absent.
 */
#include "service/Network/WebResult.h"

namespace Tessel::Vela::Service::Network {

std::int32_t CloudServiceResult::GetStatusCode() const {
    if (statusCode != NoCode) return statusCode;
    if (status != NoCode) return status;
    return code;
}

std::string CloudServiceResult::GetMsg() const {
    if (msg.OnSome()) return msg.Value();
    if (message.OnSome()) return message.Value();
    return {};
}

}  // namespace Tessel::Vela::Service::Network
