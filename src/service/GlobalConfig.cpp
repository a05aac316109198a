#include "service/GlobalConfig.h"

namespace Tessel::Vela::Toolbox {

void GlobalConfig::SignIn(Optional<Service::AccessInfo> access, Optional<std::string> token) {
    AccessInfo = std::move(access);
    Token = std::move(token);
}

// AllowNoTfsRemote survives a sign-out; Reset clears it as well.
void GlobalConfig::SignOut() {
    AccessInfo = Optional<Service::AccessInfo>();
    Token = Optional<std::string>();
    // An empty record, not a null pointer, because Describe dereferences SelectedConfig without a
    // test.
    SelectedConfig = std::make_shared<const MapValidationToolConfig>();
}

void GlobalConfig::Select(MapValidationToolConfig config) {
    SelectedConfig = std::make_shared<const MapValidationToolConfig>(std::move(config));
}

void GlobalConfig::Reset() {
    SignOut();
    AllowNoTfsRemote = false;
}

}  // namespace Tessel::Vela::Toolbox
