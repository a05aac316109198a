#include "ar/session/DiagnosticsController.h"

#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "engine/scene/Time.h"

#include <algorithm>

namespace Tessel::AR {

void DiagnosticsController::EnqueueMessage(const std::string& message, double seconds) {
    Engine::Log::Info("{}", message);
    messages.push_back({message, Engine::Time::time(), seconds});
}

std::vector<DiagnosticsMessage> DiagnosticsController::VisibleMessages() const {
    const double now = Engine::Time::time();
    std::erase_if(messages, [now](const DiagnosticsMessage& m) { return now >= m.shownAt + m.seconds; });
    return messages;
}

std::vector<DiagnosticsMessage> DiagnosticsController::AllVisibleMessages() {
    std::vector<DiagnosticsMessage> all;
    for (const DiagnosticsController* overlay : Engine::GameObject::FindObjectsOfType<DiagnosticsController>()) {
        const auto visible = overlay->VisibleMessages();
        all.insert(all.end(), visible.begin(), visible.end());
    }
    return all;
}

}  // namespace Tessel::AR
