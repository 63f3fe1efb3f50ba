#include "Runtime/GraphicsDevice/Caches/TextureIdMap.h"

#include <functional>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/LabelAllocator.h"

// Named, not anonymous: the map's class derives from a table keyed on it and
// has external linkage.
namespace textureIdMap
{
    // Robert Jenkins' 32-bit integer mix, the same as the instance-ID map's.
    struct TextureIDHashFunctor
    {
        size_t operator()(uint32_t id) const { return InstanceIDHashFunctor()(static_cast<int>(id)); }
    };

    constexpr size_t kInitialBucketCount = 32;
}  // namespace textureIdMap
using textureIdMap::kInitialBucketCount;
using textureIdMap::TextureIDHashFunctor;

class TextureIdMap::Map
    : public google::dense_hash_map<uint32_t, intptr_t, TextureIDHashFunctor, std::equal_to<uint32_t>,
                                    LabelAllocator<std::pair<const uint32_t, intptr_t>, kMemSTLId> >
{
public:
    // The library sizes for "expected elements" at half load: one element less
    // than half the buckets gives exactly kInitialBucketCount.
    Map() : dense_hash_map(kInitialBucketCount / 2 - 1)
    {
        set_empty_key(kEmptyKey);
        set_deleted_key(kDeletedKey);
    }
};

TextureIdMap::Map* TextureIdMap::s_Textures = nullptr;

void TextureIdMap::Initialize()
{
    if (!s_Textures)
        s_Textures = VEZOD_NEW(Map, kMemRenderer)();
}

void TextureIdMap::Cleanup()
{
    VEZOD_DELETE(s_Textures, kMemRenderer);
}

void TextureIdMap::UpdateTexture(TextureID texture, intptr_t value)
{
    if (IsReservedKey(texture))
    {
        ErrorString(Format("Texture ID %u cannot be registered", texture.m_ID).c_str());
        return;
    }
    if (!s_Textures)
    {
        ErrorString(Format("Texture ID %u registered while no graphics device exists", texture.m_ID).c_str());
        return;
    }
    (*s_Textures)[texture.m_ID] = value;
}

void TextureIdMap::RemoveTexture(TextureID texture)
{
    if (s_Textures && !IsReservedKey(texture))
        s_Textures->erase(texture.m_ID);
}

intptr_t TextureIdMap::QueryNativeTexture(TextureID texture)
{
    if (!s_Textures || IsReservedKey(texture))
        return 0;
    Map::const_iterator it = s_Textures->find(texture.m_ID);
    return it == s_Textures->end() ? 0 : it->second;
}

bool TextureIdMap::Contains(TextureID texture)
{
    return s_Textures && !IsReservedKey(texture) && s_Textures->find(texture.m_ID) != s_Textures->end();
}

size_t TextureIdMap::GetCount()
{
    return s_Textures ? s_Textures->size() : 0;
}

size_t TextureIdMap::GetBucketCount()
{
    return s_Textures ? s_Textures->bucket_count() : 0;
}
