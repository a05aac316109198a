#include "service/catalogue/CLSGroupInfo.h"

#include "service/catalogue/ServiceRecord.h"

namespace Tessel::Vela::Service {

bool CLSGroupInfo::Accessible() const { return Status == 0 || Status == 1 || Status == 2; }

std::string CLSGroupInfo::StatusString() const { return ServiceStatusText(Status); }

int CLSGroupInfo::CompareTo(const CLSGroupInfo& other) const {
    if (Created < other.Created) return 1;
    if (Created == other.Created) return 0;
    return -1;
}

}  // namespace Tessel::Vela::Service
