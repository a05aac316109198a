// SystemInfo: what the platform reports about the machine — operating system, processor, memory,
// device identifier, model and name — as written into device records. On Linux the values are read
// once, on first use, from uname, /etc/os-release, /proc and /sys; every value can be overridden by a
// test (e.g. to pose as a phone) and Reset() (also run by every engine Reset()) drops the overrides. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace Tessel::Engine {

class SystemInfo {
public:
    static std::string operatingSystem();         // e.g. "Linux 6.1.0 Debian GNU/Linux 12 (bookworm) 64bit"
    static std::string processorType();           // the CPU's model name
    static std::int32_t processorFrequency();     // MHz, 0 when unknown
    static std::int32_t processorCount();         // logical cores
    static std::int32_t systemMemorySize();       // MB
    static std::string deviceUniqueIdentifier();  // stable per machine; a digest, never the raw machine id
    static std::string deviceModel();             // the board/product name, or "PC"
    static std::string deviceName();              // the host name

    static void SetOperatingSystem(const std::string& value);
    static void SetProcessorType(const std::string& value);
    static void SetProcessorFrequency(std::int32_t value);
    static void SetProcessorCount(std::int32_t value);
    static void SetSystemMemorySize(std::int32_t value);
    static void SetDeviceUniqueIdentifier(const std::string& value);
    static void SetDeviceModel(const std::string& value);
    static void SetDeviceName(const std::string& value);

    // Drops every override; the next read returns the machine's own values.
    static void Reset();
};

}  // namespace Tessel::Engine
