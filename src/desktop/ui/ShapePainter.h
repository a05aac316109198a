// ShapePainter: draws an engine ShapeGraphic (engine/ui/ShapeGraphic.h) into an ImGui draw list at
// the rectangle its RectTransform gives: the background, the polylines with their widths, the dots
// with their rings and the labels centred on their points. Called by UiPainter for every active
// ShapeGraphic. Thread affinity: main thread only; needs the ImGui frame begun.
#pragma once

#include "engine/render/Rect.h"

#include <cstddef>

struct ImDrawList;

namespace Tessel::Engine {
class ShapeGraphic;
}

namespace Tessel::Engine::Desktop {

class CanvasMapping;
class FontAtlas;

// Returns the number of shapes drawn.
std::size_t PaintShapes(ImDrawList& list, const CanvasMapping& mapping, FontAtlas& fonts, const ShapeGraphic& shapes,
                        const Rect& rect);

}  // namespace Tessel::Engine::Desktop
