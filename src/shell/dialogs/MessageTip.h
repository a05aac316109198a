// MessageTip: toast messages shown one after another, each for its own stay time. Callers queue
// through the static functions, which reach the active tip — the first tip created while none was
// active; a destroyed tip (a scene load) counts as none, and messages queued then are dropped.
//
// Display loop (a routine of each tip, from its start): take the first message without removing it,
// show the panel with its text, wait stay - 0.5 s and then 0.5 s when stay > 1 (else stay/2 twice),
// hide the panel, remove the message, and show the next one in the same frame. A message is thus on
// screen exactly its stay time and every message waits for all earlier ones.
//
// Ownership: a component of the tip's object (which stays active; only MsgTip is shown and hidden).
// Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

#include <deque>
#include <string>
#include <utility>

namespace Tessel::Vela::Toolbox {

class MessageTip : public Engine::Component {
public:
    // The panel holding the message label; set in the scene.
    Engine::Ref<Engine::GameObject> MsgTip;

    // Queues a message on the active tip; dropped when there is none.
    static void EnqueueMessage(const std::string& msg, float stayTime);
    // Drops the queued messages and restarts the display loop of the active tip; the message on
    // screen stays until the next one replaces it.
    static void ClearMessage();
    // Drops the queued messages and hides the one on screen: what the previous screen said does not
    // cover the next one.
    static void Dismiss();
    // The active tip, or nullptr.
    static MessageTip* Active();

    const std::deque<std::pair<std::string, float>>& queued() const { return messageQueue; }

protected:
    void Awake() override;
    void Start() override;

private:
    Engine::Routine Display();
    void SetPanel(bool visible, const std::string* text);

    static inline Engine::Ref<MessageTip> messageTip;
    std::deque<std::pair<std::string, float>> messageQueue;
    Engine::RoutineHandle loop;
};

}  // namespace Tessel::Vela::Toolbox
