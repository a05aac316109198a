// Image: a coloured rectangle, optionally showing a picture (the sprite), with the fill amount used
// by progress bars. RawImage: shows a texture with a UV rectangle (camera images, previews). The
// picture is shared: the image keeps it alive while it shows it.
//
// Ownership: a component of its object; textures shared. Thread affinity: main thread only.
#pragma once

#include "engine/render/Rect.h"
#include "engine/ui/Graphic.h"

#include <memory>

namespace Tessel::Engine {

class Texture2D;

class Image : public Graphic {
public:
    std::shared_ptr<Texture2D> sprite;
    float fillAmount = 1.0f;
    bool preserveAspect = false;
};

class RawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0, 0, 1, 1};
};

}  // namespace Tessel::Engine
