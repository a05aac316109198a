#include "service/account/GlobalConfig.h"

#include "base/JsonWriter.h"

namespace Tessel::Vela::Toolbox {

void GlobalConfig::SignIn(Optional<Service::AccessInfo> access, Optional<std::string> token) {
    AccessInfo = std::move(access);
    Token = std::move(token);
}

void GlobalConfig::SignOut() {
    AccessInfo = Optional<Service::AccessInfo>();
    Token = Optional<std::string>();
    SelectedConfig = std::make_shared<const MapValidationToolConfig>();
}

void GlobalConfig::Select(MapValidationToolConfig config) {
    SelectedConfig = std::make_shared<const MapValidationToolConfig>(std::move(config));
}

void GlobalConfig::Describe(Engine::JsonWriter& out) {
    const MapValidationToolConfig& chosen = *SelectedConfig;
    out.BeginObject().Key("signedIn").Bool(SignedIn()).Key("allowNoTfsRemote").Bool(AllowNoTfsRemote);
    out.Key("service");
    if (chosen.CLSInfo.OnSome()) {
        const Service::CLSInfo& service = chosen.CLSInfo.Value();
        out.BeginObject().Key("name").String(service.Name).Key("appId").String(service.AppID);
        out.Key("serverAddress").String(service.ServerAddress).EndObject();
    } else {
        out.Null();
    }
    out.Key("annotation");
    if (chosen.Annotation.OnSome()) {
        out.BeginObject()
            .Key("id")
            .String(chosen.Annotation.Value().ID)
            .Key("name")
            .String(chosen.Annotation.Value().Name);
        out.EndObject();
    } else {
        out.Null();
    }
    out.Key("addressReplacement");
    if (chosen.CLSAddressReplacement.OnSome())
        out.String(chosen.CLSAddressReplacement.Value());
    else
        out.Null();
    out.EndObject();
}

void GlobalConfig::Reset() {
    SignOut();
    AllowNoTfsRemote = false;
}

}  // namespace Tessel::Vela::Toolbox
