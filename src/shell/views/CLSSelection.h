// CLSSelection and CLSCandidate: what the annotation selection view is showing — the chosen service
// with its annotation sets as they load page by page, and the service list of the open panel. Each
// carries the number it was made with; answers for an older number are dropped. Plain values.
#pragma once

#include "service/catalogue/AnnotationData.h"
#include "service/catalogue/CLS.h"
#include "service/catalogue/CLSGroupInfo.h"
#include "service/catalogue/CLSInfo.h"

#include <cstdint>
#include <vector>

namespace Tessel::Vela::Toolbox {

struct CLSSelection {
    CLSSelection(std::int32_t index, Service::CLS cls) : Index(index), CLS(std::move(cls)) {}

    std::int32_t Index;
    Service::CLS CLS;
    bool Loaded = false;
    bool IsNetError = false;
    std::vector<Service::AnnotationData> Annotations;
};

struct CLSCandidate {
    explicit CLSCandidate(std::int32_t index) : Index(index) {}

    std::int32_t Index;
    bool Loaded = false;
    bool IsNetError = false;
    std::vector<Service::CLSInfo> Infos;
    std::vector<Service::CLSGroupInfo> GroupInfos;
};

}  // namespace Tessel::Vela::Toolbox
