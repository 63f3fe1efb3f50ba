// The engine's side of the GI kit's GPU texture interfaces, over engine
// textures, and the factory of the textures realtime GI makes at run time.
// Only cube maps go through the allocator; system outputs are atlas textures
// that the runtime manager makes itself.
#pragma once

#include <string>

#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Image/ColorEncodings.h"
#include "Runtime/Textures/Image/TextureFormat.h"

class Texture2D;
class Cubemap;

// Hidden and never saved.
constexpr int kGITextureHideFlags = 61;

Texture2D* BuildSystemTexture(int width, int height, TextureFormat format, TextureUsageMode usage, const std::string& name);
Cubemap* BuildSystemTexture(int size, TextureFormat format, TextureUsageMode usage, bool mipMaps);

// Owns the cube map through its instance ID: the destructor destroys the object if the ID still
// resolves to one.
class VezodGPUCubeMapTextureUpdater : public Enlighten::IGpuTextureUpdater
{
public:
    VezodGPUCubeMapTextureUpdater(Cubemap* cubemap, Enlighten::TextureFormat format);
    // Deletes the object itself, so an updater must be made with new and not be touched after this
    // call.
    void Release() override { delete this; }
    ~VezodGPUCubeMapTextureUpdater() override;
    // Null for a face outside 0 to 5 and for a cube map without storage, so a caller has to test
    // the pointer before writing.
    uint8_t* GetCpuAccessiblePointer(int face) override { return face >= 0 && face < 6 ? m_Faces[face] : nullptr; }
    int GetRowPitch() const override { return m_RowPitch; }
    int GetSlicePitch() const override { return -1; }
    int GetNumMipLevels() const override { return m_MipCount; }
    void Update() override;
    // Partial updates upload nothing; changed texels reach the texture through the Update()
    // without arguments.
    void Update(const Enlighten::TextureSubSection&) override {}
    // Compares with the format given at construction, not with the cube map's own pixel format.
    bool IsFormat(Enlighten::TextureFormat format) const override { return format == m_Format; }
    Cubemap* GetCubemap() const;
    int GetCubemapInstanceID() const { return m_CubemapID; }

private:
    int m_CubemapID;
    // Point into the cube map's storage and are not owned.
    uint8_t* m_Faces[6] = {};
    int m_RowPitch = 0;
    int m_MipCount = 0;
    Enlighten::TextureFormat m_Format;
};

// Owns its updater, which must not be null because the destructor calls Release() on it. Like the
// updater, it deletes itself in Release() and has to be made with new.
class VezodGPUTexture : public Enlighten::IGpuTexture
{
public:
    explicit VezodGPUTexture(Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override { delete this; }
    ~VezodGPUTexture() override { m_Updater->Release(); }
    Enlighten::IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    Enlighten::IGpuTextureUpdater* m_Updater;
};

// Keeps no list of what it makes, so each cube map texture lives until its own Release(). The
// other kinds of texture are refused with null.
class VezodGPUTextureAllocator : public Enlighten::IGpuTextureAllocator
{
public:
    Enlighten::IGpuTexture* CreateRenderable(int, int, Enlighten::TextureFormat) override { return nullptr; }
    Enlighten::IGpuTexture* Create(int, int, Enlighten::TextureFormat) override { return nullptr; }
    Enlighten::IGpuTexture* CreateCubeMap(int size, Enlighten::TextureFormat format) override;
    Enlighten::IGpuTexture* Create3D(int, int, int, Enlighten::TextureFormat) override { return nullptr; }
};
