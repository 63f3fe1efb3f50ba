/*
 * Creates the hidden, zero-filled textures that realtime GI writes at run time, and wraps cube
 * maps for the solver. CreateCubeMap builds a cube map, hands it to an updater that exposes its
 * faces as CPU memory, and puts the updater in a texture object. The solver side writes through
 * the face pointers, and Update() then applies the cube map. Releasing the texture object releases
 * the updater, which destroys the cube map if it still exists.
 */
#include "Runtime/GI/Enlighten/VezodGPUTexture.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
template<class T>
T* ProduceHidden()
{
    T* texture = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kGITextureHideFlags);
    return texture;
}

// Clears each image, so that a texture shows black rather than stale memory before the first
// solve. Unsharing comes first because the writes go straight into the storage; an image without
// storage is skipped.
void ZeroStorage(Texture2D& texture)
{
    texture.UnshareTextureData();
    for (int image = 0; image < texture.GetImageCount(); ++image)
        if (uint8_t* data = texture.GetRawImageData(image))
            memset(data, 0, size_t(texture.GetStorageImageSize()));
}
}  // namespace

Texture2D* BuildSystemTexture(int width, int height, TextureFormat format, TextureUsageMode usage, const std::string& name)
{
    Texture2D* texture = ProduceHidden<Texture2D>();
    texture->InitTexture(width, height, format, 0, 1, -1, 0);
    texture->SetName(name.c_str());
    texture->SetUsageMode(usage);
    ZeroStorage(*texture);
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

// The six images are the faces. Mip levels are made only when mipMaps is set, and the zero fill
// covers them as part of each image.
Cubemap* BuildSystemTexture(int size, TextureFormat format, TextureUsageMode usage, bool mipMaps)
{
    Cubemap* cubemap = ProduceHidden<Cubemap>();
    cubemap->InitTexture(size, size, format, mipMaps ? Texture2D::kMipmapMask : 0, 6, -1, 0);
    cubemap->SetFilterMode(2);
    cubemap->SetName("Vezod GI cubemap");
    cubemap->SetUsageMode(usage);
    ZeroStorage(*cubemap);
    cubemap->UpdateImageDataDontTouchMipmap();
    return cubemap;
}

// Takes the face pointers once and keeps them, so the cube map's storage must not be replaced
// while the updater is in use.
VezodGPUCubeMapTextureUpdater::VezodGPUCubeMapTextureUpdater(Cubemap* cubemap, Enlighten::TextureFormat format)
    : m_CubemapID(cubemap ? cubemap->GetInstanceID() : 0), m_Format(format)
{
    if (!cubemap)
        return;
    cubemap->UnshareTextureData();
    // A cube map whose initialisation failed (an edge that is not a power of
    // two) has no storage: its faces stay null and the solver writes nothing.
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* data = cubemap->GetRawImageData(0);
        // Faces lie one after another from image 0, each with its whole mip chain: at 84 bytes an
        // image, face 2 starts at byte 168.
        m_Faces[face] = data && cubemap->GetStorageImageSize() > 0 ? data + size_t(face) * size_t(cubemap->GetStorageImageSize()) : nullptr;
    }
    const SharedTextureStorage* storage = cubemap->GetSharedTextureData();
    m_RowPitch = GetRowBytesFromWidthAndFormat(cubemap->GetDataWidth(), storage && m_Faces[0] ? cubemap->GetDataFormat() : kTexFormatARGB32);
    m_MipCount = cubemap->CountDataMipmaps();
}

// Looks the object up by ID on each call, since the cube map can be destroyed elsewhere and a
// stored pointer would then dangle.
Cubemap* VezodGPUCubeMapTextureUpdater::GetCubemap() const
{
    return dynamic_cast<Cubemap*>(Object::IDToPointer(m_CubemapID));
}

VezodGPUCubeMapTextureUpdater::~VezodGPUCubeMapTextureUpdater()
{
    if (Cubemap* cubemap = GetCubemap())
        DestroySingleObject(cubemap);
}

void VezodGPUCubeMapTextureUpdater::Update()
{
    // The cube map may be gone already (destroyed with every object at
    // shutdown): then there is nothing to upload.
    if (Cubemap* cubemap = GetCubemap())
        cubemap->Apply(false, false);
}

// The storage is RGBA32 with RGBM usage whatever format is asked for; the requested format is only
// kept for IsFormat() to compare with. The caller owns the result and gives it back with
// Release().
Enlighten::IGpuTexture* VezodGPUTextureAllocator::CreateCubeMap(int size, Enlighten::TextureFormat format)
{
    Cubemap* cubemap = BuildSystemTexture(size, kTexFormatRGBA32, kTexUsageRGBM, true);
    if (!cubemap)
    {
        ErrorString("Error allocating texture for dynamic cubemap.");
        return nullptr;
    }
    return new VezodGPUTexture(new VezodGPUCubeMapTextureUpdater(cubemap, format));
}
