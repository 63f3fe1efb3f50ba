// Reference-counted data that callers hand to the device and that the render
// thread may be the last to release. Each frees itself under the memory label its
// owner allocates it with; the owning subsystems derive their payloads from these.
#pragma once

#include "Runtime/Core/Misc/ThreadSharedObject.h"

// Vertex and index memory of a mesh (label kMemVertexData). The meshes derive
// their payload from it; the device only releases it.
class SharedGeometryData : public ThreadSharedObject
{
public:
    SharedGeometryData() : ThreadSharedObject(kMemVertexData) {}
};

// Texture bytes (label kMemTexture).
class SharedTextureData : public ThreadSharedObject
{
public:
    SharedTextureData() : ThreadSharedObject(kMemTexture) {}
};

struct GfxDeviceAsyncCommand
{
    // Header of an asynchronous command's arguments (label kMemTempJobAlloc).
    class Arg : public ThreadSharedObject
    {
    public:
        Arg() : ThreadSharedObject(kMemTempJobAlloc) {}
    };
};
