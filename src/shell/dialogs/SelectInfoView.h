// SelectInfoView: a paged list of buttons — a title, the slots of one page, and previous / next
// arrows around a page counter ("2/5"). ShowInfo fills one page; the caller pages by giving the
// arrows' handlers in PageInfo. The arrows are interactive only where a page lies that way.
//
// Ownership: a component of the list's object; its controls are weak references set in the scene.
// Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tessel::Vela::Toolbox {

class SelectInfoView : public Engine::Component {
public:
    struct ButtonInfo {
        std::string text;
        std::function<void()> click;
    };
    struct PageInfo {
        std::int32_t index = 1;  // 1-based number of the page shown
        std::int32_t tatal = 1;  // number of pages
        std::function<void()> left;
        std::function<void()> right;
    };

    Engine::Ref<Engine::Text> Text;
    std::vector<Engine::Ref<Engine::Button>> ButtonList;
    Engine::Ref<Engine::Button> ButtonControlLeft;
    Engine::Ref<Engine::Button> ButtonControlRight;
    Engine::Ref<Engine::Button> ButtonControlMiddle;

    // Slots of one page; callers pass at most this many entries.
    int ButtonCount() const { return static_cast<int>(ButtonList.size()); }
    // Shows one page; with `hide` a press of an entry also closes the list (after its own handler).
    // Entries beyond ButtonCount() are left out.
    void ShowInfo(const std::string& title, const PageInfo& page, const std::vector<ButtonInfo>& infos, bool hide);
};

}  // namespace Tessel::Vela::Toolbox
