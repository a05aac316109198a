// Fixtures for the record tests (result records, sidecars, settings): a fresh temporary folder, the
// platform posed as a known phone, a typical tracker response and file helpers.
#pragma once

#include "engine/platform/AndroidBuild.h"
#include "engine/platform/Application.h"
#include "engine/platform/PlatformServices.h"
#include "engine/platform/SystemInfo.h"
#include "localize/data/Device.h"
#include "localize/data/ResolveData.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace Tessel::Testing {

// A file that cannot be opened gives an empty string, the same result as an empty file, so check
// for existence separately where the difference matters.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces an existing file. The temporary stream is closed at the end of the statement, so the
// text can be read back as soon as this returns. The parent folder must exist already, since
// opening a stream does not create it.
inline void WriteWholeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Names of the entries directly in `folder`, sorted.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order; sorting lets tests compare the result with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// Poses the platform services as a known Android phone, in `dataFolder`; restores them on destruction.
class PosedPhone {
public:
    // The two resets come first, since running them after the setters could undo the pose.
    // Destruction goes back to the reset state, not to whatever values were set before, so two of
    // these must not overlap: the first one destroyed would also take the pose from the other.
    explicit PosedPhone(const std::filesystem::path& dataFolder) {
        Engine::ResetPlatformServices();
        Vela::Validation::Data::Device::ClearAndroidBuildSuffix();
        Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
        Engine::Application::SetPersistentDataPath(dataFolder);
        Engine::Application::SetProductName("VelaToolbox");
        Engine::Application::SetEngineVersion("2022.3.9f1");
        Engine::SystemInfo::SetOperatingSystem("Android OS 13 / API-33");
        Engine::SystemInfo::SetProcessorType("ARM64 FP ASIMD AES");
        Engine::SystemInfo::SetProcessorFrequency(2841);
        Engine::SystemInfo::SetProcessorCount(8);
        Engine::SystemInfo::SetSystemMemorySize(7468);
        Engine::SystemInfo::SetDeviceUniqueIdentifier("a1b2c3d4");
        Engine::SystemInfo::SetDeviceModel("Xiaomi 2211133C");
        Engine::SystemInfo::SetDeviceName("Pocket");
        Engine::AndroidBuild::Set({"fuxi", "2211133C"});
    }
    ~PosedPhone() {
        Engine::ResetPlatformServices();
        Vela::Validation::Data::Device::ClearAndroidBuildSuffix();
    }
    PosedPhone(const PosedPhone&) = delete;
    PosedPhone& operator=(const PosedPhone&) = delete;
};

// A found answer with one block, a rotation of 90 degrees and server timings.
inline Vela::Validation::Data::TrackerResponseFacts TypicalResponseFacts() {
    Vela::Validation::Data::TrackerResponseFacts facts;
    facts.frameTimestamp = 1234.5678;
    facts.hasSpatialInformation = true;
    facts.trackingStatus = AR::MotionTrackingStatus::Tracking;
    // The two values of each pair differ, so swapped axes would show in a comparison. Numbers such
    // as 500.5 and 501.25 are sums of powers of two, which a float holds exactly.
    facts.camera = {{640, 480}, {500.5f, 501.25f}, {320.75f, 240.5f}};
    facts.acceleration = Optional<AR::AccelerometerResult>::CreateSome({0.25f, -9.75f, 0.5f, 1234.5});
    facts.location = Optional<AR::LocationResult>::CreateSome({31.25, 121.5, 12.5, 3.5, 7.25, true, true, true});
    facts.status = AR::VelaTrackerLocalizationStatus::Found;
    Vela::Validation::Data::BlockInstance block;
    block.blockId = "b-001";
    block.name = "Hall";
    // The remainder is zero for i = 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so the block's
    // pose is the identity.
    for (int i = 0; i < 16; ++i) block.pose[static_cast<std::size_t>(i)] = (i % 5 == 0) ? 1.0f : 0.0f;
    facts.instances.push_back(block);
    facts.serverResponseDuration = Optional<double>::CreateSome(0.5);
    facts.serverCalculationDuration = Optional<double>::CreateSome(0.125);
    // This stays JSON text inside a string, so whoever needs the rotation or the timings has to
    // parse it.
    facts.extraInfo = R"({"rotate":90,"locTotal":200.5,"locFeature":50.25})";
    return facts;
}

}  // namespace Tessel::Testing
