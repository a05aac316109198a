#include "service/Network/CloudServiceRequestHelper.h"

#include "base/RequestSignature.h"

#include <chrono>

namespace Tessel::Vela::Service::Network {

std::string CloudServiceRequestHelper::GenerateSignature(const StringTable& table, std::string_view secret) {
    return RequestSignature(table.entries(), secret);
}

std::string CloudServiceRequestHelper::GetTimestamp() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace Tessel::Vela::Service::Network
