// Drawing a TexturedObject: rotate and project its vertices, cull the faces off
// the screen, turned away or too close, sort the rest farthest first in the
// DepthList, light every vertex from its normal (the light sits at the eye) and
// paint each face with a textured fill. The same projection, without drawing,
// gives the faces their texture coordinates once before the first frame.
#pragma once

#include <cstdint>

#include "demo/gfx/image_buffer.h"
#include "demo/texobj/textured_object.h"

namespace demo {

// The mode that only projects: vertices, screen box and needsClipping.
constexpr int16_t ProjectOnly = -10;

// One frame into the DrawSurface (any mode but ProjectOnly). The DepthList must
// hold every face that passes the culling ("Error interno" otherwise), the
// ShadeTable be loaded and every face carry its texture ("Error interno").
void RenderTexturedObject(TexturedObject& object, int16_t mode);

// Every face gets the picture and, per corner entry, the texel under the
// corner's place in the object's screen box at its current pose, the box
// stretched over texels 0 .. width - 3 and 0 .. height - 3 (unsigned 16-bit
// arithmetic). A box of no width or height maps to texel 0 along it. The
// picture must stay in place for as long as the object is drawn.
void AttachTexture(TexturedObject& object, const ImageBuffer& picture);

}  // namespace demo
