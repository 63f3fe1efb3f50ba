// What render textures install for the device layer at start-up: the texture
// operations of the temporary render-texture pool.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace rendertextureservices
{
const int kTemporaryHideFlags = 61;

// Builds the object in a fixed order: produce, reset, copy the description in, awaken, and lastly
// Create. A failed production gives null before anything is touched, so callers must check the
// result.
RenderTexture* CreateTemporary(const RenderTextureDescription& description, const char* name)
{
    Object* object = Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    // Comes before the setters, so that the description overwrites whatever Reset puts in place
    // and not the reverse.
    texture->Reset();
    texture->SetHideFlags(kTemporaryHideFlags);
    texture->SetName(name);
    texture->SetWidth(description.width);
    texture->SetHeight(description.height);
    texture->SetColorFormat(description.colorFormat);
    texture->SetDepthFormat(description.depthFormat);
    texture->SetDimension(description.dimension);
    texture->SetAntiAliasing(description.antiAliasing);
    // The createFlag field carries the depth resolve setting here. DescribeTemporary fills the
    // same field from the matching getter, so the two must change together.
    texture->SetDepthResolveTarget(description.createFlag);
    texture->SetSRGBReadWrite(description.sRGB);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->Create();
    return texture;
}

// An ID that resolves to nothing and one that resolves to another kind of object both give null.
// The type test must stay ahead of the static_cast, which checks nothing itself.
RenderTexture* FindTemporary(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

int32_t GetTemporaryInstanceID(RenderTexture* texture)
{
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

// Reads back the same eight properties CreateTemporary sets, so a property added to one belongs in
// the other too. The texture must not be null.
void DescribeTemporary(RenderTexture* texture, RenderTextureDescription& description)
{
    description.width = texture->GetWidth();
    description.height = texture->GetHeight();
    description.colorFormat = texture->GetColorFormat();
    description.depthFormat = texture->GetDepthFormat();
    description.dimension = texture->GetDimension();
    description.sRGB = texture->GetSRGBReadWrite();
    description.antiAliasing = texture->GetAntiAliasing();
    description.createFlag = texture->GetDepthResolveTarget();
}

// Drops the sampling settings a previous user may have left on the texture. Size and formats stay
// as they are, and the contents stay too unless discardContents is set.
void PrepareTemporaryForReuse(RenderTexture* texture, bool discardContents)
{
    texture->GetSettings().Reset();
    // Aniso and wrap mode follow the Reset that would overwrite them and precede ApplySettings.
    texture->GetSettings().m_Aniso = 0;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->ApplySettings();
    if (discardContents)
        texture->DiscardContents();
}

void DestroyTemporary(RenderTexture* texture)
{
    DestroySingleObject(texture);
}

// The render textures of the temporary pool.
class PoolRenderTextures : public ITemporaryRenderTextures
{
public:
    RenderTexture* Create(const RenderTextureDescription& description, const char* name) override { return CreateTemporary(description, name); }
    RenderTexture* Find(int32_t instanceID) override { return FindTemporary(instanceID); }
    int32_t GetInstanceID(RenderTexture* texture) override { return GetTemporaryInstanceID(texture); }
    void GetDescription(RenderTexture* texture, RenderTextureDescription& description) override { DescribeTemporary(texture, description); }
    void PrepareForReuse(RenderTexture* texture, bool discardContents) override { PrepareTemporaryForReuse(texture, discardContents); }
    void Destroy(RenderTexture* texture) override { DestroyTemporary(texture); }
};
PoolRenderTextures s_PoolRenderTextures;

void InstallRenderTextureServices(void*)
{
    SetTemporaryRenderTextures(&s_PoolRenderTextures);
}

// Clears the pointer only while it still refers to this pool's object, so a replacement installed
// later survives this cleanup.
void RemoveRenderTextureServices(void*)
{
    if (GetTemporaryRenderTextures() == &s_PoolRenderTextures)
        SetTemporaryRenderTextures(nullptr);
}

RegisterRuntimeInitializeAndCleanup s_RenderTextureServices(InstallRenderTextureServices, RemoveRenderTextureServices);
}  // namespace rendertextureservices
