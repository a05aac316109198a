// OpticPackage and OpticFrameSourceChecker: what the maker's libraries ask about the optional AR
// packages of the build. The AR SDK is always part of this build; no Qiyu or Rokid UXR glasses runtime
// is, so devices of those kinds are never reported as present. Constants; thread-safe.
#pragma once

namespace Tessel::Vela {

struct OpticPackage {
    static constexpr bool Exist = true;
    // The AR SDK plugin version; the version tables parse it as the current plugin version.
    static constexpr const char* Version = "4.7.0+3479.29312eeb";
    // The least plugin version the toolbox's tools work with.
    static constexpr const char* LeastVersion = "4.7.0+3251";
};

struct OpticFrameSourceChecker {
    static constexpr bool IsQiyuInScene() { return false; }
    static constexpr bool IsRokidUXRInScene() { return false; }
};

}  // namespace Tessel::Vela
