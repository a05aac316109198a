// Identity of the toolbox package; every scene of the app belongs to it.
#pragma once

#include "base/Version.h"

namespace Tessel::Vela::Toolbox::PackageInfo {

inline constexpr const char* Name = "com.tessel.vela.toolbox";
inline constexpr const char* DisplayName = "Tessel Vela Toolbox";
inline constexpr const char* Version = Build::VersionText;

}  // namespace Tessel::Vela::Toolbox::PackageInfo
