// The stored fields of a billboard asset after its name, shared by the asset
// and its reader fuzzer (which stands without the object model).
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"

namespace BillboardStoredForm
{
template<class TransferFunction, class MaterialField>
void TransferFields(TransferFunction& transfer, float& width, float& bottom, float& height, dynamic_array<Vector4f>& imageTexCoords,
                    dynamic_array<uint8_t>& rotated, dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices, MaterialField& material)
{
    transfer.Transfer(width, "width");
    transfer.Transfer(bottom, "bottom");
    transfer.Transfer(height, "height");
    transfer.Transfer(imageTexCoords, "imageTexCoords");
    transfer.Transfer(rotated, "rotated");
    transfer.Align();
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    transfer.Align();
    transfer.Transfer(material, "material");
}
}  // namespace BillboardStoredForm
