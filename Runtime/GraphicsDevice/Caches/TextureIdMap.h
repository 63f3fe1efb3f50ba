// The process-wide map from engine texture IDs to what the device made for them
// (a GL texture record, a native texture name registered by a plug-in): the value's
// meaning is the storing device's own, the map only stores and finds it.
//
// It is used only on the thread that owns the real device and is not locked. IDs
// 0xFFFFFFFF and 0xFFFFFFFE mark the table's empty and erased buckets and are
// refused. Between Cleanup and the next Initialize there is no map: lookups then
// find nothing and removals do nothing, so textures destroyed late at shutdown are
// harmless.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class TextureIdMap
{
public:
    static constexpr uint32_t kEmptyKey = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedKey = 0xFFFFFFFEu;

    // Made when the device is created, freed when it is destroyed.
    static void Initialize();
    static void Cleanup();
    static bool IsInitialized() { return s_Textures != nullptr; }

    // Inserts or overwrites.
    static void UpdateTexture(TextureID texture, intptr_t value);
    static void RemoveTexture(TextureID texture);
    // The stored value, or 0 when none.
    static intptr_t QueryNativeTexture(TextureID texture);
    // Whether a value is stored (a stored 0 counts).
    static bool Contains(TextureID texture);
    static size_t GetCount();
    static size_t GetBucketCount();

    static bool IsReservedKey(TextureID texture) { return texture.m_ID == kEmptyKey || texture.m_ID == kDeletedKey; }

    class Map;
    static Map* s_Textures;
};
