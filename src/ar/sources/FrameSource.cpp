#include "ar/sources/FrameSource.h"

#include "ar/session/ARSession.h"

namespace Tessel::AR {

std::string FrameSource::DisplayName() const { return DisplayNameOf(TypeName()); }

std::string FrameSource::DisplayNameOf(const std::string& typeName) {
    std::string name = typeName;
    constexpr std::string_view prefix = "tessel.";
    if (name.starts_with(prefix)) name.erase(0, prefix.size());
    constexpr std::string_view suffix = "FrameSource";
    for (std::size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix))
        name.erase(at, suffix.size());
    return name;
}

}  // namespace Tessel::AR
