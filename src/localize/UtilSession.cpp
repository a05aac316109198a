#include "localize/UtilSession.h"

#include "ar/session/ARSession.h"
#include "ar/session/DiagnosticsController.h"
#include "ar/session/SessionBuilder.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"

#include <fmt/format.h>

#include <array>
#include <random>

namespace Tessel::Vela::Validation::Util {

namespace {

constexpr double NotSetUpWarningSeconds = 10.0;

// Returns a mutable reference, so the factory can replace the value that SessionName() hands out
// as read-only. It is unlocked, which relies on main-thread use.
Tessel::Optional<std::string>& lastSessionName() {
    static Tessel::Optional<std::string> name;
    return name;
}

// A random (version 4) GUID in its 36-character form: lower-case hexadecimal in groups 8-4-4-4-12.
std::string NewGuid() {
    // Each thread seeds its generator once, from two device draws: the first fills the upper 32
    // bits, the second the lower.
    static thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }()};
    std::array<std::uint8_t, 16> bytes{};
    // Two 64-bit draws supply the 16 bytes, lowest byte first.
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t value = generator();
        for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
    }
    // The high half of byte 6 carries the version, so 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0Fu) | 0x40u);
    // The top two bits of byte 8 carry the variant, binary 10, so 0xFF becomes 0xBF and the digit
    // there is 8, 9, a or b.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3Fu) | 0x80u);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte gives two digits, so dashes before bytes 4, 6, 8 and 10 produce the 8-4-4-4-12
        // grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

}  // namespace

const Tessel::Optional<std::string>& SessionName() { return lastSessionName(); }

Tessel::AR::ARSession* CreateARSessionForFramePlayerValidation() {
    using namespace Tessel::AR;
    lastSessionName() = std::string("Tessel.Optic.ARSession_") + NewGuid();
    SessionBuilder built(lastSessionName().Value(), nullptr, SessionBuilder::Kind::Live);
    built.VelaTracker()->SetUseGlobalServiceConfig(false);
    built.Player();
    built.Recorder();
    return built.session();
}

std::string CustomSessionWarning(std::string_view toolbarTypeName) {
    return fmt::format(
        "{} is setup using custom session. This tool is not designed to be used in your apps, use at your own risk!",
        toolbarTypeName);
}

std::string NotSetUpWarning(std::string_view toolbarTypeName) {
    return fmt::format(
        "{} is present but not correctly setup. Please remove the tool(s) before build. This tool is not designed to "
        "be "
        "used in your apps, use at your own risk!",
        toolbarTypeName);
}

StandaloneStartResult StartStandalone(std::string_view toolbarTypeName, double customSessionWarningSeconds,
                                      const std::function<void(Tessel::AR::ARSession*)>& setup) {
    StandaloneStartResult result;
    // A session found here is used even if the factory made it earlier; builtHere then stays
    // false, while a matching name still avoids the custom-session warning.
    result.session = Engine::GameObject::FindObjectOfType<Tessel::AR::ARSession>();
    if (!result.session) {
        result.session = CreateARSessionForFramePlayerValidation();
        result.builtHere = true;
    }
    try {
        // Calling an empty std::function would throw, so a missing setup is skipped and counts as
        // success.
        if (setup) setup(result.session);
        result.setupSucceeded = true;
    } catch (const std::exception& e) {
        // After a failed setup the session is kept in the result and the name check below still
        // runs.
        Engine::Log::Error("{}", e.what());
    }
    const Tessel::Optional<std::string>& ownName = SessionName();
    // OnNone() is tested first so that Value() is not read before any session was built. The check
    // follows setup, so a rename made there would count.
    if (ownName.OnNone() || result.session->gameObject()->name() != ownName.Value()) {
        result.customSession = true;
        const std::string warning = CustomSessionWarning(toolbarTypeName);
        // Without an overlay the warning still reaches the log.
        if (Tessel::AR::DiagnosticsController* overlay = result.session->Diagnostics()) {
            overlay->EnqueueMessage(warning, customSessionWarningSeconds);
        }
        Engine::Log::Warning("{}", warning);
    }
    return result;
}

void LogNotSetUp(std::string_view toolbarTypeName) { Engine::Log::Warning("{}", NotSetUpWarning(toolbarTypeName)); }

void RepeatNotSetUpWarning(Tessel::AR::DiagnosticsController* diagnostics, std::string_view toolbarTypeName) {
    // Shows the text on the overlay only; LogNotSetUp is the counterpart that writes to the log.
    if (diagnostics) diagnostics->EnqueueMessage(NotSetUpWarning(toolbarTypeName), NotSetUpWarningSeconds);
}

}  // namespace Tessel::Vela::Validation::Util
