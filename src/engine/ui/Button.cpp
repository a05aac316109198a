/*
 * Raises the click event only while interactable, and returns whether it did.
 */
#include "engine/ui/Button.h"

namespace Tessel::Engine {

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Raise();
    return true;
}

}  // namespace Tessel::Engine
