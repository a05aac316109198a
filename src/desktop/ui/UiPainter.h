// UiPainter: draws the engine's UI canvases into an ImGui draw list, at the rectangles their
// RectTransforms give (see UiGeometry), canvases in drawing order, objects depth-first.
//
// What is drawn, and how:
//   Image      its colour, or its sprite tinted by the colour; preserveAspect fits the sprite;
//              fillAmount below 1 shows that part of the width (progress bars)
//   RawImage   its texture through uvRect, tinted; without a texture a coloured rectangle
//   Text       with TextLayout: rich-text size/colour/bold tags, wrapping, alignment, line spacing
//   Button, Toggle, Slider, Dropdown, InputField
//              their target graphic (or the graphic on their object) is tinted by state: lighter
//              under the pointer, darker while pressed, faded when not interactable; backgrounds
//              of controls get rounded corners
//   Toggle     its check-mark graphic is hidden while off; a toggle without one gets a drawn box
//   Slider     a drawn track, fill and handle (the model has no fill or handle rectangles)
//   Dropdown   a drawn arrow; the caption when it has no caption label; the option list on top of
//              everything while open (from UiInput)
//   InputField the text or placeholder when it has no label of its own; a blinking caret while
//              focused
//   ScrollRect its content is clipped to its viewport
//   GridLayoutGroup  nothing of its own: the engine places the cells, the painter draws them
//   ShapeGraphic its background, polylines, dots and labels (ShapePainter.h)
// A filled rectangle of a screen canvas less than a pixel across still fills one pixel (a short bar of a
// chart would otherwise vanish when it falls between two pixel centres).
// Not drawn: italics (shown upright), <quad> and <material> tags (dropped), sprite borders
// (nine-slicing), masks other than scroll viewports, canvas groups and per-canvas sorting of
// nested canvases (they draw in tree order).
//
// Thread affinity: main thread only; needs the ImGui frame begun.
#pragma once

#include <glm/vec2.hpp>

#include <cstddef>

struct ImDrawList;

namespace Tessel::Engine::Desktop {

class FontAtlas;
class TextureCache;
class UiInput;

class UiPainter {
public:
    UiPainter(FontAtlas& fonts, TextureCache& textures) : fonts(fonts), textures(textures) {}

    // Notes the characters every visible text will need, so that the font atlas can be rebuilt
    // before the frame is drawn.
    void CollectGlyphs(const UiInput& input) const;

    // Draws every active root canvas, then the open dropdown list. `time` (seconds) blinks the caret.
    void Paint(ImDrawList& list, glm::vec2 windowSize, const UiInput& input, double time);

    // Graphics drawn by the last Paint (images, texts and control decorations).
    std::size_t drawnCount() const { return drawn; }

private:
    FontAtlas& fonts;
    TextureCache& textures;
    std::size_t drawn = 0;
};

}  // namespace Tessel::Engine::Desktop
