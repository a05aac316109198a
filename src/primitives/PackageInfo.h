// Identity of the maker's base package, shown in the profile view and written into records.
#pragma once

#include "base/Version.h"

namespace Tessel::Vela::PackageInfo {

inline constexpr const char* Name = "com.tessel.vela";
inline constexpr const char* DisplayName = "Tessel Vela Studio";
inline constexpr const char* Version = Build::VersionText;

}  // namespace Tessel::Vela::PackageInfo
