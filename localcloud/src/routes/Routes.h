// The endpoint groups of vela-localcloud. Each Register function adds the routes of one service to
// the router; LocalCloudServer calls them all at start. A new endpoint group (the localization
// endpoint was the last one added) is one more function here and one more call in LocalCloudServer.cpp.
#pragma once

#include "world/AnnotationStore.h"
#include "net/FaultInjector.h"
#include "world/HostTable.h"
#include "routes/LocalizationGate.h"
#include "net/RequestLog.h"
#include "routes/Router.h"
#include "world/World.h"

namespace Tessel::Vela::LocalCloud {

// What the handlers share. The world and host table are immutable; the store locks itself.
struct ServiceContext {
    const World& TheWorld;
    const HostTable& Hosts;
    AnnotationStore& Annotations;
    LocalizationGate& Gate;
    bool LocalizeFromAlignments = false;  // the alignment test mode of the localization endpoint
};

void RegisterAccountPortalRoutes(Router& router, ServiceContext& context);  // sign-in, rights
void RegisterDevCenterRoutes(Router& router, ServiceContext& context);      // groups, block storage pages, HD list
void RegisterPublicRoutes(Router& router, ServiceContext& context);         // anonymous info, tables, downloads
void RegisterAnnotationRoutes(Router& router, ServiceContext& context);     // annotation sets
void RegisterMapRoutes(Router& router, ServiceContext& context);            // map lists, blocks, panorama
void RegisterLocalizationRoutes(Router& router, ServiceContext& context);   // frame localization
void RegisterTileRoutes(Router& router, ServiceContext& context);           // map mesh tiles (.glb)
void RegisterAdminRoutes(Router& router, FaultInjector& faults, RequestLog& log);  // /__admin/...

}  // namespace Tessel::Vela::LocalCloud
