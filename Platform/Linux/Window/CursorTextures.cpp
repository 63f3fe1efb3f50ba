// The cursors' view of 2D textures: an adapter per texture (by instance ID)
// that looks the texture up on every call, so a texture destroyed while its
// cursor is cached answers as no texture (no size, no pixels) rather than
// dangling. Installed at start-up.
#include <map>
#include <memory>

#include "Platform/Linux/Window/Cursors.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// Holds only the instance ID, never a texture pointer, so it may outlive its texture. Once the
// texture is gone the size is 0 by 0, which makes CreateHardwareCursor return null.
class Texture2DCursor : public CursorTexture
{
public:
    explicit Texture2DCursor(int instanceID) : m_InstanceID(instanceID) {}

    int GetInstanceID() const override { return m_InstanceID; }
    TextureID GetTextureID() const override
    {
        const Texture2D* texture = Find();
        return texture != nullptr ? texture->GetTextureID() : TextureID();
    }
    int GetGLWidth() const override
    {
        const Texture2D* texture = Find();
        return texture != nullptr ? texture->GetGLWidth() : 0;
    }
    int GetGLHeight() const override
    {
        const Texture2D* texture = Find();
        return texture != nullptr ? texture->GetGLHeight() : 0;
    }
    bool ExtractImage(ImageReference& image, int) const override
    {
        const Texture2D* texture = Find();
        // The checks run left to right, so extraction is tried only on a texture that exists and
        // has shared data. The requested mip level is ignored: level 0 is read.
        return texture != nullptr && texture->GetSharedTextureData() != nullptr && texture->ExtractImage(&image, 0);
    }

private:
    const Texture2D* Find() const
    {
        Object* object = Object::IDToPointer(m_InstanceID);
        // The type check must come before the cast, since the ID may belong to an object that is
        // not a 2D texture.
        return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
    }

    int m_InstanceID;
};

// Owns the adapters, and is null before installation and after removal. Entries are not erased one
// by one, so a returned pointer stays valid until RemoveCursorTextures.
std::map<int, std::unique_ptr<Texture2DCursor> >* s_Adapters = nullptr;

CursorTexture* AdapterFor(Object* object)
{
    if (object == nullptr || !object->Is<Texture2D>() || s_Adapters == nullptr)
        return nullptr;
    // Indexing inserts an empty slot for a new ID, which the next step fills; later lookups of
    // that ID return the same adapter.
    std::unique_ptr<Texture2DCursor>& adapter = (*s_Adapters)[object->GetInstanceID()];
    if (!adapter)
        adapter.reset(new Texture2DCursor(object->GetInstanceID()));
    return adapter.get();
}

CursorTexture* FindCursorTexture(int instanceID)
{
    return AdapterFor(InstanceIDToObject(instanceID));
}

class Texture2DCursorHost : public ICursorTextureHost
{
public:
    CursorTexture* FindTexture(int instanceID) override { return FindCursorTexture(instanceID); }
    CursorTexture* TextureOfObject(Object* object) override { return AdapterFor(object); }
};
Texture2DCursorHost s_Host;

void InstallCursorTextures(void*)
{
    s_Adapters = new std::map<int, std::unique_ptr<Texture2DCursor> >();
    SetCursorTextureHost(&s_Host);
}

void RemoveCursorTextures(void*)
{
    // A host installed by someone else is left in place. Ours is withdrawn before the map is
    // deleted, so no lookup reaches it meanwhile.
    if (GetCursorTextureHost() == &s_Host)
        SetCursorTextureHost(nullptr);
    delete s_Adapters;
    s_Adapters = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_CursorTextures(InstallCursorTextures, RemoveCursorTextures);
}  // namespace
