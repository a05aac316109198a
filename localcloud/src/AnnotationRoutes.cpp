#include "Routes.h"

namespace Tessel::Vela::LocalCloud {

void RegisterAnnotationRoutes(Router&, ServiceContext&) {}

}  // namespace Tessel::Vela::LocalCloud
