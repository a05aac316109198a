// AndroidDeviceModel: the device description the maker's libraries append to device texts. On
// Android: " (Device = <DEVICE>, Model = <MODEL>)" (starting with a space) from the system build, or
// the failure's message when the build texts cannot be read; empty on other platforms.
// AndroidDeviceModelText is the same without the leading space, as the tools' status lines show it.
// Thread-safe.
#pragma once

#include <string>

namespace Tessel::Vela {

std::string AndroidDeviceModel();
std::string AndroidDeviceModelText();

}  // namespace Tessel::Vela
