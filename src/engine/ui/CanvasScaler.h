// CanvasScaler: decides the scale factor of the canvas on its object — a constant factor, or one that
// scales a reference resolution to the screen, matching width, height or a blend of both (on a
// logarithmic scale, so that halving one and doubling the other cancel out), or so that the whole
// reference area fits the screen (Expand) or fills it (Shrink).
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"

#include <glm/vec2.hpp>

namespace Tessel::Engine {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };
// How ScaleWithScreenSize meets a screen of another shape than the reference: by the blend of
// matchWidthOrHeight; Expand: the smaller ratio, so the canvas holds the reference area on any screen
// (a portrait layout in a landscape window keeps its top and bottom); Shrink: the larger one.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;                       // ConstantPixelSize
    glm::vec2 referenceResolution{800.0f, 600.0f};  // ScaleWithScreenSize
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.0f;  // 0 = width, 1 = height
    float referencePixelsPerUnit = 100.0f;
    float defaultSpriteDPI = 96.0f;  // ConstantPhysicalSize

    // The factor for a screen of this size in pixels.
    float ScaleFactorFor(glm::vec2 screenSize) const;
};

}  // namespace Tessel::Engine
