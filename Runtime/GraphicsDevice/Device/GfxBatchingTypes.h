// Plain descriptions of geometry that the device batches on the CPU: billboard
// batches and sprite vertices. Descriptors are copied by value into the command
// stream; the arrays they point to stay their owners' and must outlive the
// batch.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

struct BillboardDescriptor
{
    float width;
    float bottom;
    float height;
    const Vector4f* imageTexCoords;   // image-count entries
    const uint8_t* imageRotated;      // image-count flags
    uint32_t imageCount;
    const Vector2f* vertices;         // vertex-count entries
    uint32_t vertexCount;
    const uint16_t* indices;          // index-count entries
    uint32_t indexCount;
    int32_t materialInstanceID;
};

struct SpriteVertex
{
    Vector3f position;
    Vector2f uv;
};
