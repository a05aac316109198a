#include "Routes.h"

namespace Tessel::Vela::LocalCloud {

void RegisterMapRoutes(Router&, ServiceContext&) {}

}  // namespace Tessel::Vela::LocalCloud
