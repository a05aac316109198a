#include "localize/data/RequestInfo.h"

#include "localize/Util.h"

namespace Tessel::Vela::Validation::Data {

std::string RequestInfo::ToString() const { return "CLS: " + Util::ServerSuffix(cls.ServerAddress); }

}  // namespace Tessel::Vela::Validation::Data
