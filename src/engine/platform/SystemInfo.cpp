#include "engine/platform/SystemInfo.h"

#include "engine/scene/Engine.h"

#include "base/AtomicFile.h"

#include <openssl/evp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fmt/format.h>

#include <charconv>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace Tessel::Engine {

namespace {

struct SystemValues {
    std::string operatingSystem;
    std::string processorType;
    std::int32_t processorFrequency = 0;
    std::int32_t processorCount = 1;
    std::int32_t systemMemorySize = 0;
    std::string deviceUniqueIdentifier;
    std::string deviceModel;
    std::string deviceName;
};

struct Overrides {
    std::optional<std::string> operatingSystem;
    std::optional<std::string> processorType;
    std::optional<std::int32_t> processorFrequency;
    std::optional<std::int32_t> processorCount;
    std::optional<std::int32_t> systemMemorySize;
    std::optional<std::string> deviceUniqueIdentifier;
    std::optional<std::string> deviceModel;
    std::optional<std::string> deviceName;
};

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The value after "key:" of the first matching line of a /proc style "key : value" file.
std::optional<std::string> FieldOf(const std::string& content, std::string_view key) {
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (Trim(std::string_view(line).substr(0, colon)) == key) return Trim(std::string_view(line).substr(colon + 1));
    }
    return std::nullopt;
}

std::int32_t LeadingNumber(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return static_cast<std::int32_t>(value);
}

std::string OsReleaseName() {
    const auto content = ReadFile("/etc/os-release");
    if (!content) return {};
    std::istringstream lines(*content);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

std::string HexDigest(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

SystemValues ReadMachine() {
    SystemValues values;
    utsname names{};
    const bool haveNames = ::uname(&names) == 0;

    // Kernel release up to the first dash ("6.1.0-18-amd64" -> "6.1.0"), then the distribution.
    std::string release = haveNames ? names.release : "";
    release = release.substr(0, release.find('-'));
    values.operatingSystem = fmt::format("{} {}", haveNames ? names.sysname : "Linux", release);
    if (const auto distribution = OsReleaseName(); !distribution.empty()) values.operatingSystem += " " + distribution;
    values.operatingSystem += sizeof(void*) == 8 ? " 64bit" : " 32bit";

    const auto cpuInfo = ReadFile("/proc/cpuinfo").value_or("");
    values.processorType = FieldOf(cpuInfo, "model name").value_or(haveNames ? names.machine : "");
    if (const auto maxKiloHertz = ReadFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
        values.processorFrequency = LeadingNumber(Trim(*maxKiloHertz)) / 1000;
    if (values.processorFrequency == 0)
        if (const auto megaHertz = FieldOf(cpuInfo, "cpu MHz")) values.processorFrequency = LeadingNumber(*megaHertz);
    values.processorCount = static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));

    if (const auto total = FieldOf(ReadFile("/proc/meminfo").value_or(""), "MemTotal"))
        values.systemMemorySize = LeadingNumber(*total) / 1024;  // kB -> MB

    // The machine id identifies the installation to every program; hand out only a digest of it.
    std::string machineId =
        Trim(ReadFile("/etc/machine-id").value_or(ReadFile("/var/lib/dbus/machine-id").value_or("")));
    if (machineId.empty()) machineId = haveNames ? names.nodename : "unknown";
    values.deviceUniqueIdentifier = HexDigest("Tessel.Engine.DeviceId:" + machineId);

    values.deviceModel = Trim(ReadFile("/sys/devices/virtual/dmi/id/product_name").value_or(""));
    if (values.deviceModel.empty() || values.deviceModel == "To Be Filled By O.E.M.") values.deviceModel = "PC";
    values.deviceName = haveNames ? names.nodename : "localhost";
    return values;
}

std::mutex mutex;
std::optional<SystemValues> machine;
Overrides overrides;

const SystemValues& Machine() {
    if (!machine) machine = ReadMachine();
    return *machine;
}

template <typename T> T Pick(std::optional<T> Overrides::*overridden, T SystemValues::*measured) {
    std::lock_guard lock(mutex);
    if (overrides.*overridden) return *(overrides.*overridden);
    return Machine().*measured;
}

template <typename T> void Override(std::optional<T> Overrides::*field, T value) {
    std::lock_guard lock(mutex);
    overrides.*field = std::move(value);
}

}  // namespace

std::string SystemInfo::operatingSystem() { return Pick(&Overrides::operatingSystem, &SystemValues::operatingSystem); }
std::string SystemInfo::processorType() { return Pick(&Overrides::processorType, &SystemValues::processorType); }
std::int32_t SystemInfo::processorFrequency() {
    return Pick(&Overrides::processorFrequency, &SystemValues::processorFrequency);
}
std::int32_t SystemInfo::processorCount() { return Pick(&Overrides::processorCount, &SystemValues::processorCount); }
std::int32_t SystemInfo::systemMemorySize() {
    return Pick(&Overrides::systemMemorySize, &SystemValues::systemMemorySize);
}
std::string SystemInfo::deviceUniqueIdentifier() {
    return Pick(&Overrides::deviceUniqueIdentifier, &SystemValues::deviceUniqueIdentifier);
}
std::string SystemInfo::deviceModel() { return Pick(&Overrides::deviceModel, &SystemValues::deviceModel); }
std::string SystemInfo::deviceName() { return Pick(&Overrides::deviceName, &SystemValues::deviceName); }

void SystemInfo::SetOperatingSystem(const std::string& value) { Override(&Overrides::operatingSystem, value); }
void SystemInfo::SetProcessorType(const std::string& value) { Override(&Overrides::processorType, value); }
void SystemInfo::SetProcessorFrequency(std::int32_t value) { Override(&Overrides::processorFrequency, value); }
void SystemInfo::SetProcessorCount(std::int32_t value) { Override(&Overrides::processorCount, value); }
void SystemInfo::SetSystemMemorySize(std::int32_t value) { Override(&Overrides::systemMemorySize, value); }
void SystemInfo::SetDeviceUniqueIdentifier(const std::string& value) {
    Override(&Overrides::deviceUniqueIdentifier, value);
}
void SystemInfo::SetDeviceModel(const std::string& value) { Override(&Overrides::deviceModel, value); }
void SystemInfo::SetDeviceName(const std::string& value) { Override(&Overrides::deviceName, value); }

void SystemInfo::Reset() {
    std::lock_guard lock(mutex);
    overrides = Overrides{};
}

namespace {
// Every engine reset (each test's EngineScope) restores the defaults.
const ResetHandlerRegistration resetRegistration{[] { SystemInfo::Reset(); }};
}  // namespace

}  // namespace Tessel::Engine
