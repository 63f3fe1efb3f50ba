// The device's dynamic batching operations. Batching (CPU-transformed meshes,
// billboards and sprites written into one dynamic chunk) is not available in this
// layer yet: each request is refused with an error and draws nothing, so callers
// draw their objects one by one.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"

static void RefuseDynamicBatching()
{
    ErrorString("Dynamic batching is not available: the batch was not drawn");
}

void GfxDevice::BeginDynamicBatching(const ChannelAssigns&, uint32_t, size_t, VertexDeclaration*, size_t, size_t, GfxPrimitiveType)
{
    RefuseDynamicBatching();
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f&, const VertexBufferData&, uint32_t, uint32_t, const uint16_t*, uint32_t, GfxTransformVerticesFlags)
{
}

void GfxDevice::EndDynamicBatching(TransformType)
{
}

void GfxDevice::DynamicBatchBillboards(const BillboardDescriptor*, int, const float*, int, int, int)
{
    RefuseDynamicBatching();
}

void GfxDevice::DynamicBatchSprite(const Matrix4x4f*, const SpriteVertex*, uint32_t, const uint16_t*, uint32_t, const ColorRGBA32&)
{
    RefuseDynamicBatching();
}
