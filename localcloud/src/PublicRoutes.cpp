#include "Routes.h"

namespace Tessel::Vela::LocalCloud {

void RegisterPublicRoutes(Router&, ServiceContext&) {}

}  // namespace Tessel::Vela::LocalCloud
