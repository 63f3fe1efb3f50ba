// VezodEngine.RenderTexture: creation by scripts and from the temporary pool,
// the settings (stored only while the texture has no surfaces; the texture
// logs the refusal otherwise), the device operations, the active render target
// and the global switch.
#include <algorithm>

#include "Runtime/Bindings/Generated/ExportTextureBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace renderTextureBindings
{
// Depth buffer bits as scripts give them: none, 16, or 24 with stencil.
DepthBufferFormat DepthFormatFromBits(int bits)
{
    // The tests run in order, so in-between values round up to the next format: 8 gives
    // kDepthFormat16, 17 and 32 both give kDepthFormat24, and 0 or a negative count gives no depth
    // buffer.
    return bits <= 0 ? kDepthFormatNone : bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

// Reverses DepthFormatFromBits by format, not by the number once given. A script that sets 32
// reads back 24, and one that sets 8 reads back 16. A format other than none and 16 reports 24.
int BitsFromDepthFormat(DepthBufferFormat format)
{
    return format == kDepthFormatNone ? 0 : format == kDepthFormat16 ? 16 : 24;
}

bool IsPOT(int value)
{
    // Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is zero when at
    // most one bit was set. 64 & 63 is 0 and passes; 96 & 95 leaves 64 and fails. A value of 0
    // passes too.
    return (value & (value - 1)) == 0;
}

// The buffer of a surface; instance ID 0 and no surface for a null or destroyed texture.
void FillRenderBuffer(const ReadOnlyScriptingObjectOfType<RenderTexture>& self, ScriptingRenderBuffer& buffer, bool color)
{
    // Both fields are written before the texture is looked up, so the early return leaves the
    // caller a defined, empty buffer and not whatever the struct held before.
    buffer.m_RenderTextureInstanceID = 0;
    buffer.m_BufferPtr = nullptr;
    RenderTexture* texture = self.GetPtr();
    if (texture == nullptr)
        return;
    buffer.m_RenderTextureInstanceID = texture->GetInstanceID();
    // The surfaces must exist before their handles are read. As a result, merely asking for a
    // buffer can create the texture, and from then on its settings are refused until it is
    // released. The result of Create is not looked at here; the handle is read either way.
    texture->Create();
    buffer.m_BufferPtr = color ? texture->GetColorSurfaceHandle().object : texture->GetDepthSurfaceHandle().object;
}
}  // namespace renderTextureBindings

using namespace renderTextureBindings;

// Gives the managed object its native counterpart. Size, format and the other settings are not
// passed here; they come through the separate setters, which must run before the surfaces exist.
void RenderTexture_CUSTOM_Internal_CreateRenderTexture(ScriptingObjectOfType<RenderTexture> rt)
{
    // The class ID asks for a RenderTexture, which is what makes the static_cast valid; the two
    // must be changed together. If no object is produced, the wrapper is left unconnected.
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return;
    texture->Reset();
    // The wrapper is tied to the texture after Reset and before AwakeFromLoad, so the texture
    // already has its script side when it wakes. Keep these three calls in this order.
    Scripting::ConnectScriptingWrapperToObject(rt.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite, int antiAliasing)
{
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    // The depth argument is a bit count and goes through DepthFormatFromBits, so requests for 24
    // and 32 bits ask the pool for the same format. The format and read-write numbers are cast as
    // they come, without a range check at this level.
    RenderTexture* texture = pool->GetTempBuffer(width, height, DepthFormatFromBits(depthBuffer), static_cast<RenderTextureFormat>(format),
                                                                     kRBDiscardContents, static_cast<RenderTextureReadWrite>(readWrite), antiAliasing);
    if (texture == nullptr)
        return nullptr;
    // The mark is set before the wrapper is handed out, so a script cannot get hold of a pooled
    // texture that does not carry it yet.
    texture->SetScriptTemporary(true);
    return Scripting::ScriptingWrapperFor(texture);
}

void RenderTexture_CUSTOM_ReleaseTemporary(ReadOnlyScriptingObjectOfType<RenderTexture> temp)
{
    // GetPtr gives null for a null or destroyed texture, and that null is passed on to the pool as
    // it is. Without a pool the call does nothing.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(temp.GetPtr());
}

int RenderTexture_CUSTOM_Internal_GetWidth(ReadOnlyScriptingObjectOfType<RenderTexture> mono)
{
    RenderTexture* texture = Bindings::Resolve(mono);
    // The 0 stands for a texture that could not be resolved; the other integer getters below use
    // the same fallback.
    return texture != nullptr ? texture->GetWidth() : 0;
}

void RenderTexture_CUSTOM_Internal_SetWidth(ReadOnlyScriptingObjectOfType<RenderTexture> mono, int width)
{
    // No range is checked here: the number goes to the texture, which decides whether to store or
    // refuse it.
    if (RenderTexture* texture = Bindings::Resolve(mono))
        texture->SetWidth(width);
}

int RenderTexture_CUSTOM_Internal_GetHeight(ReadOnlyScriptingObjectOfType<RenderTexture> mono)
{
    RenderTexture* texture = Bindings::Resolve(mono);
    return texture != nullptr ? texture->GetHeight() : 0;
}

void RenderTexture_CUSTOM_Internal_SetHeight(ReadOnlyScriptingObjectOfType<RenderTexture> mono, int height)
{
    if (RenderTexture* texture = Bindings::Resolve(mono))
        texture->SetHeight(height);
}

void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(ReadOnlyScriptingObjectOfType<RenderTexture> mono, ScriptingBool sRGB)
{
    // Comparing with 0 turns whatever nonzero value the managed side sends into a plain true. The
    // other flag setters do the same.
    if (RenderTexture* texture = Bindings::Resolve(mono))
        texture->SetSRGBReadWrite(sRGB != 0);
}

int RenderTexture_Get_Custom_PropDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    // A result of 0 has two meanings: the texture has no depth buffer, or there is no texture.
    return texture != nullptr ? BitsFromDepthFormat(texture->GetDepthFormat()) : 0;
}

void RenderTexture_Set_Custom_PropDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self, int value)
{
    // The count is rounded to a supported format before it is stored, so 20 is kept as the 24-bit
    // format and reads back as 24.
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetDepthFormat(DepthFormatFromBits(value));
}

ScriptingBool RenderTexture_Get_Custom_PropIsPowerOfTwo(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    // Both sides must pass: 256 x 128 gives true, while 256 x 100 gives false because 100 & 99 is
    // 96.
    return Bindings::ToScripting(texture != nullptr && IsPOT(texture->GetWidth()) && IsPOT(texture->GetHeight()));
}

// Every size the texture has is used as it is; the flag is kept only for old scripts.
void RenderTexture_Set_Custom_PropIsPowerOfTwo(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingBool)
{
    // The receiver is looked up as in the other setters, but the result is dropped and the flag
    // has no parameter name, since nothing is stored.
    Bindings::Resolve(self);
}

ScriptingBool RenderTexture_Get_Custom_PropSRGB(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return Bindings::ToScripting(texture != nullptr && texture->GetSRGBReadWrite());
}

int RenderTexture_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetColorFormat() : 0;
}

void RenderTexture_Set_Custom_PropFormat(ReadOnlyScriptingObjectOfType<RenderTexture> self, int value)
{
    // The number is cast to the enum without a check, so an unknown format gets as far as the
    // texture.
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetColorFormat(static_cast<RenderTextureFormat>(value));
}

ScriptingBool RenderTexture_Get_Custom_PropUseMipMap(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return Bindings::ToScripting(texture != nullptr && texture->GetMipMap());
}

void RenderTexture_Set_Custom_PropUseMipMap(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingBool value)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetMipMap(value != 0);
}

ScriptingBool RenderTexture_Get_Custom_PropGenerateMips(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return Bindings::ToScripting(texture != nullptr && texture->GetGenerateMips());
}

void RenderTexture_Set_Custom_PropGenerateMips(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingBool value)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetGenerateMips(value != 0);
}

ScriptingBool RenderTexture_Get_Custom_PropIsCubemap(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    // There is no separate cubemap flag. This property and the volume one both read the single
    // dimension setting, so at most one of them is true.
    return Bindings::ToScripting(texture != nullptr && texture->GetDimension() == kTexDimCUBE);
}

void RenderTexture_Set_Custom_PropIsCubemap(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingBool value)
{
    // Clearing the flag selects 2D whatever the dimension was. Setting it to false on a volume
    // texture therefore asks for 2D as well.
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetDimension(value ? kTexDimCUBE : kTexDim2D);
}

ScriptingBool RenderTexture_Get_Custom_PropIsVolume(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return Bindings::ToScripting(texture != nullptr && texture->GetDimension() == kTexDim3D);
}

void RenderTexture_Set_Custom_PropIsVolume(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingBool value)
{
    // Shares the dimension with the cubemap setter, so the later of the two calls wins: cubemap
    // true followed by volume true asks for a 3D texture.
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetDimension(value ? kTexDim3D : kTexDim2D);
}

int RenderTexture_Get_Custom_PropVolumeDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetVolumeDepth() : 0;
}

void RenderTexture_Set_Custom_PropVolumeDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self, int value)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetVolumeDepth(value);
}

int RenderTexture_Get_Custom_PropAntiAliasing(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetAntiAliasing() : 0;
}

void RenderTexture_Set_Custom_PropAntiAliasing(ReadOnlyScriptingObjectOfType<RenderTexture> self, int value)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetAntiAliasing(value);
}

ScriptingBool RenderTexture_Get_Custom_PropEnableRandomWrite(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return Bindings::ToScripting(texture != nullptr && texture->GetEnableRandomWrite());
}

void RenderTexture_Set_Custom_PropEnableRandomWrite(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingBool value)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->SetEnableRandomWrite(value != 0);
}

ScriptingBool RenderTexture_CUSTOM_INTERNAL_CALL_Create(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    // True needs both a resolved texture and a Create that reports success, so scripts cannot tell
    // the two kinds of failure apart by the result alone.
    return Bindings::ToScripting(texture != nullptr && texture->Create());
}

void RenderTexture_CUSTOM_INTERNAL_CALL_Release(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->Release();
}

ScriptingBool RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture* texture = Bindings::Resolve(self);
    return Bindings::ToScripting(texture != nullptr && texture->IsCreated());
}

void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->DiscardContents();
}

void RenderTexture_CUSTOM_DiscardContents(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingBool discardColor, ScriptingBool discardDepth)
{
    // Each flag governs one surface, so a script can drop depth and keep color. The overload above
    // passes no flags and leaves the choice to the texture.
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->DiscardContents(discardColor != 0, discardDepth != 0);
}

void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    if (RenderTexture* texture = Bindings::Resolve(self))
        texture->MarkRestoreExpected();
}

void RenderTexture_CUSTOM_GetColorBuffer(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingRenderBuffer& res)
{
    // Goes through FillRenderBuffer, so reading the color buffer may create the surfaces.
    FillRenderBuffer(self, res, true);
}

void RenderTexture_CUSTOM_GetDepthBuffer(ReadOnlyScriptingObjectOfType<RenderTexture> self, ScriptingRenderBuffer& res)
{
    FillRenderBuffer(self, res, false);
}

void RenderTexture_CUSTOM_SetGlobalShaderProperty(ReadOnlyScriptingObjectOfType<RenderTexture> self, ICallString propertyName)
{
    RenderTexture* texture = Bindings::Resolve(self);
    // The texture is checked before the name: if both are missing, the name check below is not
    // reached.
    if (texture == nullptr)
        return;
    if (propertyName.IsNull())
    {
        // The exception is only recorded as pending and does not unwind native code, so the
        // function has to return by itself before the name is used.
        Bindings::SetPendingNullExceptionObject();
        return;
    }
    Rizuzev::FastPropertyName name;
    // The converted string is used within a single expression, which keeps its characters alive
    // for the whole Init call. Storing the raw pointer for later use would not give that
    // guarantee.
    name.Init(propertyName.AsUTF8().c_str());
    texture->SetGlobalProperty(name);
}

MonoObject* RenderTexture_Get_Custom_PropActive()
{
    RenderTexture* active = RenderTexture::GetActive();
    // With no active render texture, scripts read null.
    return active != nullptr ? Scripting::ScriptingWrapperFor(active) : nullptr;
}

void RenderTexture_Set_Custom_PropActive(ReadOnlyScriptingObjectOfType<RenderTexture> value)
{
    // GetPtr is used so that null counts as a value: a script assigning null reaches SetActive
    // with a null pointer and is not turned away early.
    RenderTexture::SetActive(value.GetPtr(), 0, kCubeFaceUnknown, 0);
}

ScriptingBool RenderTexture_Get_Custom_PropEnabled()
{
    return Bindings::ToScripting(RenderTexture::IsEnabled());
}

void RenderTexture_Set_Custom_PropEnabled(ScriptingBool value)
{
    RenderTexture::SetEnabled(value != 0);
}

void RenderTexture_CUSTOM_Internal_GetTexelOffset(ReadOnlyScriptingObjectOfType<RenderTexture> tex, Vector2fIcall& output)
{
    // Zeroed first, so both early returns below leave a valid offset of zero.
    output.x = output.y = 0.0f;
    // Tested before the texture is resolved, so on a device without the half-texel offset even a
    // null texture just gives zero.
    if (!gGraphicsCaps.usesHalfTexelOffset)
        return;
    RenderTexture* texture = Bindings::Resolve(tex);
    if (texture == nullptr)
        return;
    // Half of one texel on each axis: a texel size of 1/256 gives an offset of 1/512.
    output.x = texture->GetTexelSizeX() * 0.5f;
    output.y = texture->GetTexelSizeY() * 0.5f;
}

ScriptingBool RenderTexture_CUSTOM_SupportsStencil(ReadOnlyScriptingObjectOfType<RenderTexture> rt)
{
    // The pointer is passed on without a null check here, so the answer for a null or destroyed
    // texture is up to RenderTextureSupportsStencil.
    return Bindings::ToScripting(RenderTextureSupportsStencil(rt.GetPtr()));
}
