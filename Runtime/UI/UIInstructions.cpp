/*
 * Gives a new draw instruction its neutral starting state: white, identity matrix, no mesh and no
 * clipping.
 */
#include "Runtime/UI/UIInstructions.h"

#include <cstring>

namespace UI
{
UIInstruction::UIInstruction()
    : boxA(0, 0, 0, 0), boxB(0, 0, 0, 0), clipRect(0, 0, 0, 0), meshData(nullptr), usedCount(0), alphaTexture(false), clipping(false),
      nestedCanvas(false), flat(true), cull(false), changeKind(0), depth(0), matrix(Matrix4x4f::identity), color(1, 1, 1, 1), inheritedAlpha(1)
{
    // These arrays are not in the initialiser list, so each slot is cleared here.
    for (int i = 0; i < kMaxUISubMeshes; ++i)
    {
        materials[i] = 0;
        std::memset(static_cast<void*>(&submeshes[i]), 0, sizeof(SubMesh));
    }
}
}  // namespace UI
