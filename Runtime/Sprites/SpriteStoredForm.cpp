/*
 * Runs the cheap count and range tests before the walk over the indices and returns a string
 * literal for the first failure, so the caller frees nothing.
 */
#include "Runtime/Sprites/SpriteStoredForm.h"

#include <cmath>

namespace SpriteStoredForm
{
const char* FindBadGeometry(const Rectf& rect, float pixelsToUnits, const Rectf& textureRect, size_t vertexCount, const uint16_t* indices,
                            size_t indexCount)
{
    if (vertexCount > kMaxVertices)
        return "more than 65535 vertices";
    if (indexCount % 3 != 0)
        return "an index count that is not a multiple of 3";
    // Written as a negation so that NaN fails too; infinity passes the comparison and needs its
    // own test.
    if (!(pixelsToUnits > 0.0f) || !std::isfinite(pixelsToUnits))
        return "pixels per unit not above 0";
    if (!(rect.width > 0.0f && rect.height > 0.0f) || !(textureRect.width > 0.0f && textureRect.height > 0.0f))
        return "an empty rectangle";
    // With 4 vertices the indices 0 to 3 pass and 4 fails.
    for (size_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return "indices past its vertices";
    return nullptr;
}
}  // namespace SpriteStoredForm
