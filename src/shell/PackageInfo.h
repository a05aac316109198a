// Identity of the toolbox package; every scene of the app belongs to it.
#pragma once

namespace Tessel::Vela::Toolbox::PackageInfo {

inline constexpr const char* Name = "com.tessel.vela.toolbox";
inline constexpr const char* DisplayName = "Tessel Vela Toolbox";
inline constexpr const char* Version = "2.7.0+3479.29312eeb";

}  // namespace Tessel::Vela::Toolbox::PackageInfo
