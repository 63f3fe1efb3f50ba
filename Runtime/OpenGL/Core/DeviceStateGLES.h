// The GL core device's state record, as far as the GL layer below the device
// needs it. The device owns the record and points g_DeviceStateGLES at it
// while it exists; the device adds the rest of its state here.
#pragma once

#include <cstdint>

enum TransformDirtyBitsGLES : uint32_t
{
    kTransformDirtyWorld = 1,
    kTransformDirtyView = 2,
    kTransformDirtyProjection = 4,
    kTransformDirtyAll = 7
};

struct DeviceStateGLES
{
    // The built-in matrices that must be sent again before the next draw.
    uint32_t m_TransformDirty = kTransformDirtyAll;
};

// Null while no GL core device exists.
extern DeviceStateGLES* g_DeviceStateGLES;

// Every built-in matrix is sent again with the next draw (nothing without a device).
void MarkAllTransformsDirtyGLES();
