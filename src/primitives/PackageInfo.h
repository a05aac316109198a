// Identity of the maker's base package, shown in the profile view and written into records.
#pragma once

namespace Tessel::Vela::PackageInfo {

inline constexpr const char* Name = "com.tessel.vela";
inline constexpr const char* DisplayName = "Tessel Vela Studio";
inline constexpr const char* Version = "2.7.0+3479.29312eeb";

}  // namespace Tessel::Vela::PackageInfo
