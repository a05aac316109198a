#include "Routes.h"

namespace Tessel::Vela::LocalCloud {

void RegisterDevCenterRoutes(Router&, ServiceContext&) {}

}  // namespace Tessel::Vela::LocalCloud
