// Text: a text label. The text is kept exactly as set, rich-text tags such as <size=40> and
// <color=red> included; the drawing backend interprets them when supportRichText is on. fontSize is
// the base size the tags scale from.
//
// Ownership: a component of its object. Thread affinity: main thread only.
#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace Tessel::Engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

class Text : public Graphic {
public:
    Text() = default;
    explicit Text(std::string initial) : content(std::move(initial)) {}

    const std::string& text() const { return content; }
    void SetText(std::string value) { content = std::move(value); }

    int fontSize = 14;
    std::string font = "Default";
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;

    // The text with rich-text tags removed (what a reader sees), for dumps and tests.
    std::string PlainText() const;

private:
    std::string content;
};

// Removes the rich-text tags <b>, <i>, <size=..>, <color=..>, <material=..>, <quad ..> and their
// closing forms; other text in angle brackets is kept.
std::string StripRichTextTags(const std::string& text);

}  // namespace Tessel::Engine
