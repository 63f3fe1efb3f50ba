// A sprite rectangle of a texture turned into geometry: outline paths and the
// tight mesh, in units around the pivot.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/GraphicsDevice/Utilities/Polygon2D.h"
#include "Runtime/Objects/PPtr.h"

class Texture2D;

// Any output may be null; the index array is given with the vertex array.
// Detail 0 to 1 (1 keeps the most vertices) or negative for automatic; the
// extrude is clamped to 1..32. Outputs are left as they were when nothing can
// be made (no texture, rectangle outside it, unreadable pixels, no opaque
// pixel for the mesh) and, for the mesh, when the tight mesh would not fit
// 16-bit indices or the generator ran past its work bound (one warning).
enum SpriteOutlineResult
{
    kSpriteOutlineNothing = 0,     // no output written (no texture, outside it, unreadable)
    kSpriteOutlineDone = 1,        // the outputs asked for were written (the mesh when any triangle)
    kSpriteOutlineMeshRefused = 2  // paths made but the mesh kept out (too many points or over the work bound)
};

SpriteOutlineResult GenerateSpriteOutline(PPtr<Texture2D> texture, float pixelsPerUnit, const Rectf& rect, const Vector2f& offset, float detail,
                           unsigned char alphaTolerance, bool holeDetection, unsigned extrude, int simplifyMode, Polygon2D::TPaths* outline,
                           dynamic_array<SpriteVertex>* vertices, dynamic_array<uint16_t>* indices, Rectf* trimmedRect, Vector4f* uvTransform);
