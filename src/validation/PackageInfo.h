// Identity of the validation tool package, and the lowest AR SDK plugin version it accepts.
#pragma once

#include "base/Version.h"
#include "primitives/OpticPackage.h"

namespace Tessel::Vela::Validation::PackageInfo {

inline constexpr const char* Name = "com.tessel.vela.validation";
inline constexpr const char* DisplayName = "Tessel Vela Studio - Validation Tool";
inline constexpr const char* Version = Build::VersionText;
inline constexpr const char* MinOpticPluginVersion = OpticPackage::LeastVersion;

}  // namespace Tessel::Vela::Validation::PackageInfo
