// Where the AR validation scene's top panel lies and how long its message line stays, as pure
// functions: the panel covers the upper 40 % of the screen, moved down in portrait by the part the
// safe area leaves out at the top; a message stays 3 s when white (information), 15 s in any other
// colour (warnings, errors). Pure; thread-safe.
#pragma once

#include "engine/render/Color.h"
#include "engine/ui/SafeAreaPlacement.h"

namespace Tessel::Vela::Validation {

using Engine::PanelAnchors;

// `safeArea` and `screenHeight` in pixels (the safe area as the screen gives it, and its height); the
// panel's place in the safe area is engine/ui/SafeAreaPlacement.h's.
PanelAnchors TopPanelAnchors(bool portrait, const Engine::Rect& safeArea, float screenHeight);

// Seconds a message of this colour stays on the message line.
double MessageStaySeconds(const Engine::Color& colour);

}  // namespace Tessel::Vela::Validation
