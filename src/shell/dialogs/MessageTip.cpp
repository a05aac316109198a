#include "shell/dialogs/MessageTip.h"

#include "engine/scene/Time.h"
#include "engine/ui/Text.h"

namespace Tessel::Vela::Toolbox {

namespace {

// The two waits of a message: together exactly the stay time.
double FirstWait(float stay) { return stay > 1 ? stay - 0.5 : stay * 0.5; }
double SecondWait(float stay) { return stay > 1 ? 0.5 : stay * 0.5; }

// Waits until the frame time reaches `deadline`. Deadlines are measured from the moment the message
// appeared, and a microsecond of clock rounding is forgiven, so that the two waits of a message do
// not each add a frame to its stay.
Engine::WaitUntil Until(double deadline) {
    return Engine::WaitUntil{[deadline] { return Engine::Time::time() + 1e-6 >= deadline; }};
}

}  // namespace

MessageTip* MessageTip::Active() { return messageTip.Get(); }

void MessageTip::EnqueueMessage(const std::string& msg, float stayTime) {
    if (MessageTip* tip = Active()) tip->messageQueue.emplace_back(msg, stayTime);
}

void MessageTip::ClearMessage() {
    MessageTip* tip = Active();
    if (!tip) return;
    tip->StopCoroutine(tip->loop);
    tip->messageQueue.clear();
    tip->loop = tip->StartCoroutine(tip->Display());
}

void MessageTip::Dismiss() {
    MessageTip* tip = Active();
    if (!tip) return;
    ClearMessage();
    tip->SetPanel(false, nullptr);
}

void MessageTip::Awake() {
    if (!messageTip) messageTip = this;
}

void MessageTip::Start() { loop = StartCoroutine(Display()); }

void MessageTip::SetPanel(bool visible, const std::string* text) {
    Engine::GameObject* panel = MsgTip.Get();
    if (!panel) return;
    panel->SetActive(visible);
    if (!text) return;
    if (auto* label = panel->GetComponentInChildren<Engine::Text>(true)) label->SetText(*text);
}

Engine::Routine MessageTip::Display() {
    for (;;) {
        while (messageQueue.empty()) co_await Engine::NextFrame{};
        const auto [text, stay] = messageQueue.front();
        SetPanel(true, &text);
        const double shownAt = Engine::Time::time();
        co_await Until(shownAt + FirstWait(stay));
        co_await Until(shownAt + FirstWait(stay) + SecondWait(stay));
        SetPanel(false, nullptr);
        if (!messageQueue.empty()) messageQueue.pop_front();
    }
}

}  // namespace Tessel::Vela::Toolbox
