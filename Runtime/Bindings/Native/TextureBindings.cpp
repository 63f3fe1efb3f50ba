// VezodEngine.Texture (settings every texture shares, the global limits, native
// handles), VezodEngine.Texture2D (creation, pixels, raw data, image files,
// resizing, compression, atlases, reading the screen) and VezodEngine.Cubemap
// (the same pixel operations on one face of six).
//
// Pixel-level calls first check that the texture keeps readable pixels, after
// the receiver's null check and before anything else. Sizes from scripts are
// checked (negative values, and products in 64 bits) before any managed array
// is made for them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Bindings/Generated/ExportTextureBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/TextureAtlas.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Textures/Base/TextureErrors.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap/Cubemap.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Services/TextureAtlasAdapter.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// The largest block of pixels any texture level holds (16384 x 16384): a
// request beyond it can only fail, so no array is made for it.
const int64_t kMaxBlockPixels = int64_t(16384) * 16384;

// The receiver, or null after the pending null-object exception or, for a
// texture whose pixels scripts may not touch, the not-readable exception.
template<class T>
T* ReadableTexture(const ReadOnlyScriptingObjectOfType<T>& self)
{
    // Resolve runs first, so a null receiver raises its own exception and is not also reported as
    // unreadable. One null result stands for both failures, and a caller just has to return: the
    // exception is already pending.
    T* texture = Bindings::Resolve(self);
    if (texture != nullptr && !texture->IsReadable())
    {
        Scripting::SetPendingMonoException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
                                           "texture readable in the Texture Import Settings.",
                                           texture->GetName());
        return nullptr;
    }
    return texture;
}

// Picks one of the common managed classes through a pointer to member, so callers can write
// &CommonScriptingClasses::color. The manager is asked at each call and no class pointer is kept
// here.
MonoClass* CommonClass(MonoClass* CommonScriptingClasses::*member)
{
    return GetScriptingManager().GetCommonClasses().*member;
}

// The address of element 0, typed as T. The element size passed to Mono is sizeof(T), so T must
// have the layout of the array's elements. An empty array has no element 0; the callers therefore
// test for a length of zero first or know that it is at least 1.
template<class T>
T* ArrayData(MonoArray* array)
{
    return reinterpret_cast<T*>(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(T))));
}

// Copies native bytes into a new managed byte array, so the source may be freed or changed as soon
// as this returns. A count of 0 gives an empty array and not null, and bytes may then be null
// because neither the element address nor memcpy is reached.
MonoArray* NewByteArray(const uint8_t* bytes, size_t count)
{
    MonoArray* array = scripting_array_new(mono_get_byte_class(), 1, count);
    if (array != nullptr && count != 0)
        std::memcpy(scripting_array_element_ptr(array, 0, 1), bytes, count);
    return array;
}

// Levels count from 0 up to, but not including, the number of levels the data holds. A 256 x 256
// texture with a full chain has 9 levels, so 8, the 1 x 1 level, passes and 9 does not. Callers
// test this before shifting by the level or passing it on.
bool IsValidMipLevel(const Texture2D& texture, int mipLevel)
{
    return mipLevel >= 0 && mipLevel < texture.CountDataMipmaps();
}
}  // namespace

// ---- Texture: process-wide settings ----

int Texture_Get_Custom_PropMasterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}

void Texture_Set_Custom_PropMasterTextureLimit(int value)
{
    Texture::SetMasterTextureLimit(value, true);
}

int Texture_Get_Custom_PropAnisotropicFiltering()
{
    return Texture::GetAnisoLimit();
}

void Texture_Set_Custom_PropAnisotropicFiltering(int value)
{
    Texture::SetAnisoLimit(value);
}

void Texture_CUSTOM_SetGlobalAnisotropicFilteringLimits(int forcedMin, int globalMax)
{
    Texture::SetGlobalAnisoLimits(forcedMin, globalMax);
}

// ---- Texture: per texture ----

int Texture_CUSTOM_Internal_GetWidth(ReadOnlyScriptingObjectOfType<Texture> t)
{
    // Reads the size of the texture's data. Like the other plain properties of this section it
    // needs no readable pixels and uses Resolve alone.
    Texture* texture = Bindings::Resolve(t);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

int Texture_CUSTOM_Internal_GetHeight(ReadOnlyScriptingObjectOfType<Texture> t)
{
    Texture* texture = Bindings::Resolve(t);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

int Texture_Get_Custom_PropFilterMode(ReadOnlyScriptingObjectOfType<Texture> self)
{
    Texture* texture = Bindings::Resolve(self);
    // The getter reads the field from the settings, while the setter goes through the texture's
    // own method and does not write the field. The aniso level, wrap mode and mip bias pairs below
    // follow the same split.
    return texture != nullptr ? texture->GetSettings().m_FilterMode : 0;
}

void Texture_Set_Custom_PropFilterMode(ReadOnlyScriptingObjectOfType<Texture> self, int value)
{
    if (Texture* texture = Bindings::Resolve(self))
        texture->SetFilterMode(value);
}

int Texture_Get_Custom_PropAnisoLevel(ReadOnlyScriptingObjectOfType<Texture> self)
{
    Texture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetSettings().m_Aniso : 0;
}

void Texture_Set_Custom_PropAnisoLevel(ReadOnlyScriptingObjectOfType<Texture> self, int value)
{
    if (Texture* texture = Bindings::Resolve(self))
        texture->SetAnisoLevel(value);
}

int Texture_Get_Custom_PropWrapMode(ReadOnlyScriptingObjectOfType<Texture> self)
{
    Texture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetSettings().m_WrapMode : 0;
}

void Texture_Set_Custom_PropWrapMode(ReadOnlyScriptingObjectOfType<Texture> self, int value)
{
    if (Texture* texture = Bindings::Resolve(self))
        texture->SetWrapMode(value);
}

float Texture_Get_Custom_PropMipMapBias(ReadOnlyScriptingObjectOfType<Texture> self)
{
    Texture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetSettings().m_MipBias : 0.0f;
}

void Texture_Set_Custom_PropMipMapBias(ReadOnlyScriptingObjectOfType<Texture> self, float value)
{
    if (Texture* texture = Bindings::Resolve(self))
        texture->SetMipMapBias(value);
}

void Texture_CUSTOM_INTERNAL_get_texelSize(ReadOnlyScriptingObjectOfType<Texture> self, Vector2fIcall& value)
{
    // Both parts are cleared before the receiver is looked at, so the caller's struct holds a
    // defined value even when Resolve finds nothing. A script sees the result only through this
    // reference.
    value.x = value.y = 0.0f;
    if (Texture* texture = Bindings::Resolve(self))
    {
        value.x = texture->GetTexelSizeX();
        value.y = texture->GetTexelSizeY();
    }
}

void* Texture_CUSTOM_GetNativeTexturePtr(ReadOnlyScriptingObjectOfType<Texture> self)
{
    Texture* texture = Bindings::Resolve(self);
    // Hands out the graphics API's own handle as an opaque pointer. It is null for a missing
    // receiver.
    return texture != nullptr ? texture->GetNativeTexturePtr() : nullptr;
}

int Texture_CUSTOM_GetNativeTextureID(ReadOnlyScriptingObjectOfType<Texture> self)
{
    Texture* texture = Bindings::Resolve(self);
    // The ID is narrowed to the int that the managed signature returns.
    return texture != nullptr ? static_cast<int>(texture->GetNativeTextureID()) : 0;
}

// ---- Texture2D: creation and format ----

int Texture2D_Get_Custom_PropMipmapCount(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    Texture2D* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->CountDataMipmaps() : 0;
}

void Texture2D_CUSTOM_Internal_Create(ScriptingObjectOfType<Texture2D> mono, int width, int height, int format, ScriptingBool mipmap,
                                      ScriptingBool linear, void* nativeTex)
{
    // The wrapper in mono already exists, made by the managed constructor, but has no native
    // object behind it yet. That is why it is not passed through Resolve, which would raise the
    // null-object exception; the native half is produced here and joined to it further down.
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return;
    // Puts the new object into its default state before InitTexture gives it size and storage, so
    // nothing set later is overwritten by defaults.
    texture->Reset();
    // The format is cast as it comes, and InitTexture judges all parameters. The mipmap bool
    // becomes an option mask, the 1 is the number of images, where a cubemap passes 6, and a null
    // nativeTex becomes the handle 0.
    if (!texture->InitTexture(width, height, static_cast<TextureFormat>(format), mipmap ? Texture2D::kMipmapMask : 0, 1, -1,
                              reinterpret_cast<intptr_t>(nativeTex)))
    {
        // The object is destroyed while no wrapper points to it, so a failed constructor leaves no
        // half-made texture behind and the managed object stays without a native one.
        DestroySingleObject(texture);
        Scripting::SetPendingMonoException("Failed to create texture because of invalid parameters.");
        return;
    }
    // The colour space is set after the storage exists and before AwakeFromLoad, so the texture
    // already knows how its colours are stored when it wakes.
    texture->SetStoredColorSpace(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    // From here on, Resolve on this managed object finds the texture. It is joined only after
    // creation has succeeded, and before the texture wakes.
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Texture2D_CUSTOM_UpdateExternalTexture(ReadOnlyScriptingObjectOfType<Texture2D> self, void* nativeTex)
{
    Texture2D* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return;
    // Points the texture's existing ID at another native texture, so whatever refers to the
    // texture by that ID need not change. The CPU copy of the pixels is not touched, which is why
    // no readable check is made. Without a graphics device nothing happens.
    if (GfxDevice* device = GetGfxDevice())
        device->RegisterNativeTexture(texture->GetTextureID(), reinterpret_cast<intptr_t>(nativeTex));
}

int Texture2D_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    Texture2D* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return 0;
    // The format belongs to the pixel storage, which can be absent. ARGB32 is then reported as the
    // stand-by answer, and the pixel reads, the image loading and the resizing below use the same
    // fallback.
    return texture->GetSharedTextureData() != nullptr ? texture->GetDataFormat() : kTexFormatARGB32;
}

// The engine's built-in white and black textures, made as graphics start; null
// before then.
MonoObject* Texture2D_Get_Custom_PropWhiteTexture()
{
    return Scripting::ScriptingWrapperFor(builtintex::GetWhiteTexture());
}

MonoObject* Texture2D_Get_Custom_PropBlackTexture()
{
    return Scripting::ScriptingWrapperFor(builtintex::GetBlackTexture());
}

// ---- Texture2D: single pixels ----

void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y, ColorRGBAf& color)
{
    // The leading 0 selects the image; a 2D texture has one, while the cubemap version passes its
    // face in that place. The change concerns the pixel data; Apply is the separate step a script
    // calls when its edits are done.
    if (Texture2D* texture = ReadableTexture(self))
        texture->SetPixel(0, x, y, color);
}

void Texture2D_CUSTOM_GetPixel(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y, ColorRGBAf& value)
{
    // White is stored before the check, so the caller's colour is defined even if the receiver is
    // null or unreadable and an exception is pending. GetPixelBilinear and the cubemap's GetPixel
    // do the same.
    value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    if (Texture2D* texture = ReadableTexture(self))
        value = texture->GetPixel(0, x, y);
}

void Texture2D_CUSTOM_GetPixelBilinear(ReadOnlyScriptingObjectOfType<Texture2D> self, float u, float v, ColorRGBAf& value)
{
    value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    // u and v are passed on unchanged; how positions outside 0 to 1 are treated is up to the
    // texture.
    if (Texture2D* texture = ReadableTexture(self))
        value = texture->GetPixelBilinear(0, u, v);
}

// ---- Texture2D: blocks ----

void Texture2D_CUSTOM_SetPixels(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors,
                                int miplevel)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    const size_t length = Bindings::ScriptingArrayLength(colors);
    // The array's length goes along so that the texture can compare it with the block. It is
    // capped at INT32_MAX because the parameter is an int; a larger value could turn negative in
    // the conversion. An empty array is passed as null, since it has no first element to point to.
    texture->SetPixels(x, y, blockWidth, blockHeight, static_cast<int>(std::min<size_t>(length, INT32_MAX)),
                       length != 0 ? ArrayData<ColorRGBAf>(colors) : nullptr, miplevel, 0);
}

MonoArray* Texture2D_CUSTOM_GetPixels(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y, int blockWidth, int blockHeight, int miplevel)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return nullptr;
    // Multiplied in 64 bits. A block of 65536 x 65536 gives 4294967296, which is refused below,
    // whereas 32 bits could hold none of it and the request might look like an empty block.
    const int64_t count = static_cast<int64_t>(blockWidth) * blockHeight;
    // The signs are tested separately because two negative sides have a positive product: -4 x -4
    // would pass as 16 pixels. The upper bound then keeps a senseless request from allocating
    // memory. A block of zero pixels is allowed and yields an empty array.
    if (blockWidth < 0 || blockHeight < 0 || count > kMaxBlockPixels)
    {
        ErrorString(Format("GetPixels failed: a block of %d x %d pixels is out of range", blockWidth, blockHeight).c_str());
        return nullptr;
    }
    MonoArray* array = scripting_array_new(CommonClass(&CommonScriptingClasses::color), sizeof(ColorRGBAf), static_cast<uintptr_t>(count));
    // A failed read leaves the array as it was made: zeros.
    if (array != nullptr && count != 0)
        texture->GetPixels(x, y, blockWidth, blockHeight, miplevel, ArrayData<ColorRGBAf>(array), 0);
    return array;
}

void Texture2D_CUSTOM_SetAllPixels32(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* colors, int miplevel)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    // An invalid level ends the call with a logged error and no exception, so the script carries
    // on with its texture unchanged.
    if (!IsValidMipLevel(*texture, miplevel))
    {
        ErrorString(Format("SetPixels32 failed: invalid miplevel, must be between 0 and %d", texture->CountDataMipmaps()).c_str());
        return;
    }
    const size_t length = Bindings::ScriptingArrayLength(colors);
    // No size is computed here: the whole level is meant, and the texture receives the array's
    // length, capped to an int, along with the colours.
    texture->SetPixels32(miplevel, length != 0 ? ArrayData<ColorRGBA32>(colors) : nullptr, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
}

void Texture2D_CUSTOM_SetBlockOfPixels32(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y, int blockWidth, int blockHeight,
                                         MonoArray* colors, int miplevel)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    if (!IsValidMipLevel(*texture, miplevel))
    {
        ErrorString(Format("SetPixels32 failed: invalid miplevel, must be between 0 and %d", texture->CountDataMipmaps()).c_str());
        return;
    }
    const size_t length = Bindings::ScriptingArrayLength(colors);
    // This overload of SetPixels32 receives no length, so the comparison has to happen here. For a
    // 4 x 4 block an array of 10 colours is refused, since 16 are needed, while 20 are accepted
    // and the last 4 are not part of the block. The product is formed in 64 bits so that large
    // sides cannot wrap to a small number.
    if (static_cast<int64_t>(length) < static_cast<int64_t>(blockWidth) * blockHeight)
    {
        ErrorString(
            Format("SetPixels32 failed: array of size %d cannot contain %dx%d area", static_cast<int>(std::min<size_t>(length, INT32_MAX)), blockWidth,
                   blockHeight)
                .c_str());
        return;
    }
    texture->SetPixels32(x, y, blockWidth, blockHeight, miplevel, length != 0 ? ArrayData<ColorRGBA32>(colors) : nullptr);
}

MonoArray* Texture2D_CUSTOM_GetPixels32(ReadOnlyScriptingObjectOfType<Texture2D> self, int miplevel)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return nullptr;
    // Must come before the sizes are computed: they are shifted right by the level, and shifting
    // an int by a negative amount or by 32 and more is undefined.
    if (!IsValidMipLevel(*texture, miplevel))
    {
        ErrorString(Format("GetPixels32 failed: invalid miplevel, must be between 0 and %d", texture->CountDataMipmaps()).c_str());
        return nullptr;
    }
    // Block formats hand out whole blocks: a 2 x 2 DXT level gives 4 x 4 colours.
    const TextureFormat format = texture->GetSharedTextureData() != nullptr ? texture->GetDataFormat() : kTexFormatARGB32;
    // The smallest side a level of this format can have in memory. Without it, the shift alone
    // would give 0 for the short side of a long texture's last levels.
    const int minimum = GetMinimumTextureMipSizeForFormat(format);
    // Each side is halved once per level and then raised to the minimum. A 256 x 64 DXT texture at
    // level 7 has sides of 2 and 0 after the shift; both become 4, so the array holds 16 colours.
    const int64_t count = static_cast<int64_t>(std::max(minimum, texture->GetDataWidth() >> miplevel)) *
                          std::max(minimum, texture->GetDataHeight() >> miplevel);
    MonoArray* array = scripting_array_new(CommonClass(&CommonScriptingClasses::color32), sizeof(ColorRGBA32), static_cast<uintptr_t>(count));
    if (array != nullptr && count != 0)
        texture->GetPixels32(miplevel, ArrayData<ColorRGBA32>(array), static_cast<int>(count));
    return array;
}

void Texture2D_CUSTOM_Apply(ReadOnlyScriptingObjectOfType<Texture2D> self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    // Apply also stands behind the readable check, so calling it on a texture whose pixels scripts
    // may not touch raises the exception instead of doing nothing.
    if (Texture2D* texture = ReadableTexture(self))
        texture->Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

// ---- Texture2D: raw data and files ----

ScriptingBool Texture2D_CUSTOM_LoadImage(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* data)
{
    // Only the receiver is resolved, with no readable check: the image file replaces the contents
    // and none of the old pixels are handed to the script.
    Texture2D* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return 0;
    const TextureFormat format = texture->GetSharedTextureData() != nullptr ? texture->GetDataFormat() : kTexFormatARGB32;
    // Looked up before loading because the present format decides how the new image is stored. A
    // texture in DXT1, DXT3 or DXT5 gets its image compressed with dithering; every other format,
    // and a texture without storage, gets it uncompressed.
    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    const size_t length = Bindings::ScriptingArrayLength(data);
    // An empty array is passed as a null pointer with length 0, leaving it to the loader to report
    // failure through its result.
    const uint8_t* bytes = length != 0 ? reinterpret_cast<const uint8_t*>(scripting_array_element_ptr(data, 0, 1)) : nullptr;
    return Bindings::ToScripting(
        LoadMemoryBufferIntoTexture(*texture, bytes, length, dxt ? kLoadImageDXTCompressDithered : kLoadImageUncompressed, false));
}

void Texture2D_CUSTOM_LoadRawTextureData(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* data)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    const size_t length = Bindings::ScriptingArrayLength(data);
    const uint8_t* bytes = length != 0 ? reinterpret_cast<const uint8_t*>(scripting_array_element_ptr(data, 0, 1)) : nullptr;
    // The texture compares the length with what its storage needs and returns false when the data
    // is too short. That is turned into an exception, where the pixel setters above log an error
    // instead.
    if (!texture->LoadRawTextureData(bytes, length))
        Scripting::SetPendingMonoException("LoadRawTextureData: not enough data provided (will result in overread).");
}

MonoArray* Texture2D_CUSTOM_GetRawTextureData(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    Texture2D* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return nullptr;
    const SharedTextureStorage* storage = texture->GetSharedTextureData();
    // A texture without storage, or with storage that holds no bytes, gives an empty array. Null
    // is kept for a missing receiver, apart from a failed allocation.
    if (storage == nullptr || storage->GetData() == nullptr)
        return NewByteArray(nullptr, 0);
    // Copies the complete image data in the texture's own format, as one block of bytes. Later
    // changes to the texture do not show in the array.
    return NewByteArray(storage->GetData(), static_cast<size_t>(storage->GetImageSize()));
}

MonoArray* Texture2D_CUSTOM_EncodeToPNG(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return nullptr;
    // The encoder writes into temporary memory that is released when the function returns, so the
    // bytes are copied into a managed array first. A failed encoding gives null, and this binding
    // raises no exception for it.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    return texture->EncodeToPNG(buffer) ? NewByteArray(buffer.data(), buffer.size()) : nullptr;
}

MonoArray* Texture2D_CUSTOM_EncodeToJPG(ReadOnlyScriptingObjectOfType<Texture2D> self, int quality)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return nullptr;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The quality is brought into the range 0 to 100 before the encoder sees it: -5 becomes 0 and
    // 250 becomes 100, with no error to the script.
    return texture->EncodeToJPG(buffer, std::min(std::max(quality, 0), 100)) ? NewByteArray(buffer.data(), buffer.size()) : nullptr;
}

// ---- Texture2D: size and compression ----

ScriptingBool Texture2D_CUSTOM_Resize(ReadOnlyScriptingObjectOfType<Texture2D> self, int width, int height, int format, ScriptingBool hasMipMap)
{
    Texture2D* texture = Bindings::Resolve(self);
    // The new format comes from the script, so nothing has to be read from the present texture and
    // the readable check is left out, unlike in the version below that takes just a width and a
    // height.
    return texture != nullptr &&
           Bindings::ToScripting(texture->ResizeWithFormat(width, height, static_cast<TextureFormat>(format), hasMipMap ? Texture2D::kMipmapMask : 0));
}

ScriptingBool Texture2D_CUSTOM_Internal_ResizeWH(ReadOnlyScriptingObjectOfType<Texture2D> self, int width, int height)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return 0;
    // Keeps what the script did not name: the present format, and below it whether there are
    // mipmaps. Both are read before ResizeWithFormat runs. A 64 x 64 texture with mipmaps resized
    // to 128 x 32 keeps its format and has mipmaps again.
    const TextureFormat format = texture->GetSharedTextureData() != nullptr ? texture->GetDataFormat() : kTexFormatARGB32;
    return Bindings::ToScripting(texture->ResizeWithFormat(width, height, format, texture->HasMipMap() ? Texture2D::kMipmapMask : 0));
}

void Texture2D_CUSTOM_INTERNAL_CALL_Compress(ReadOnlyScriptingObjectOfType<Texture2D> self, ScriptingBool highQuality)
{
    if (Texture2D* texture = Bindings::Resolve(self))
        texture->Compress(highQuality != 0);
}

MonoArray* Texture2D_CUSTOM_PackTextures(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* textures, int padding, int maximumAtlasSize,
                                         ScriptingBool makeNoLongerReadable)
{
    // The sources: null for a null, destroyed or unreadable element.
    const size_t count = Bindings::ScriptingArrayLength(textures);
    // One slot for each element of the script's array, null until proven usable. The index is kept
    // throughout, so that rectangle i of the result belongs to texture i even when some elements
    // are skipped.
    std::vector<Texture2D*> sources(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        // The array holds references, so the element address points to a MonoObject pointer that
        // still has to be read.
        MonoObject* element = *reinterpret_cast<MonoObject**>(scripting_array_element_ptr(textures, static_cast<intptr_t>(i), sizeof(MonoObject*)));
        Object* object = Bindings::CachedPtrOf(element);
        // The native object's type is checked before the cast, since an element may be a wrapper
        // of something that is not a Texture2D. Such an element is treated like a null one.
        Texture2D* source = object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
        if (source != nullptr && !source->IsReadable())
        {
            // An unreadable source is reported and left out, but the others are still packed.
            // These elements raise no exception, unlike an unreadable receiver elsewhere.
            ErrorStringObject("Texture atlas needs textures to have Readable flag set!", source);
            source = nullptr;
        }
        sources[i] = source;
    }
    MonoArray* rects = scripting_array_new(CommonClass(&CommonScriptingClasses::rect), sizeof(Rectf), count);
    // The receiver is resolved after the sources have been looked at, so errors about unreadable
    // sources can be logged even if the atlas itself turns out to be missing.
    Texture2D* atlas = Bindings::Resolve(self);
    if (atlas == nullptr || rects == nullptr)
        return nullptr;
    // The packer sees the textures through adapters that live for the call.
    std::vector<Texture2DAtlasTexture> adapters;
    // This reservation is required, not just faster. The loop below stores the address of each new
    // adapter, and a vector that had to grow would move its elements and leave those pointers
    // dangling. At most one adapter is added per source, so count is enough.
    adapters.reserve(count);
    std::vector<AtlasTexture*> entries(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        if (sources[i] == nullptr)
            continue;
        adapters.emplace_back(*sources[i]);
        // Skipped sources keep a null entry, so entries and sources stay aligned although the
        // adapters themselves are packed without gaps.
        entries[i] = &adapters.back();
    }
    // The same texture twice is one source: the packer finds repeats by address.
    for (size_t i = 0; i < count; ++i)
        for (size_t j = 0; j < i; ++j)
            if (sources[i] != nullptr && sources[i] == sources[j])
            {
                // Points a repeat at the adapter of its first occurrence. For the sources A, B, A,
                // A the third and fourth entries both become the first one, and the packer sees
                // one address three times. The adapters made for the repeats stay in the vector
                // unused.
                entries[i] = entries[j];
                // The lowest matching index is found first, and its entry is the one to share, so
                // looking further would add nothing.
                break;
            }
    Texture2DAtlasTexture atlasAdapter(*atlas);
    std::vector<Rectf> placed(count);
    // The packer fills the native rectangles, not the managed array. If it fails, the script
    // receives null, and the managed array made earlier is left to the garbage collector.
    if (!PackTextureAtlasSimple(&atlasAdapter, maximumAtlasSize, static_cast<int>(count), entries.data(), placed.data(), padding, true,
                                makeNoLongerReadable != 0))
        return nullptr;
    // With no sources there is no element 0 to take the address of, so the copy is skipped and the
    // empty array is returned as it is.
    if (count != 0)
        std::memcpy(ArrayData<Rectf>(rects), placed.data(), sizeof(Rectf) * count);
    return rects;
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(ReadOnlyScriptingObjectOfType<Texture2D> self, Rectf& source, int destX, int destY,
                                               ScriptingBool recalculateMipMaps)
{
    Texture2D* texture = ReadableTexture(self);
    if (texture == nullptr)
        return;
    // Tested after the receiver but before any work on the device. This permission is static and
    // so holds for every texture at once, not just for the one being read into.
    if (!Texture2D::s_ScreenReadAllowed)
    {
        Scripting::SetPendingManagedException("System.Security", "SecurityException",
                                              "Reading from the screen is not allowed when you have used a downloaded texture without proper "
                                              "crossdomain.xml authorization");
        return;
    }
    GfxDevice* device = GetGfxDevice();
    // Some devices render with an inverted projection, so their rows lie the other way up; the
    // flag tells ReadPixels to turn them over. Without a device no flip is asked for.
    const bool flip = device != nullptr && device->GetInvertProjectionMatrix();
    // The rectangle is made of floats and the pixel positions are ints, so the fractions are cut
    // off: an x of 10.9 becomes 10. Position and size are cut separately.
    texture->ReadPixels(0, static_cast<int>(source.x), static_cast<int>(source.y), static_cast<int>(source.width), static_cast<int>(source.height),
                        destX, destY, flip, recalculateMipMaps != 0);
}

// ---- Cubemap: pixels of one face ----

// Faces and levels are checked by the texture's own pixel operations (their
// errors name the texture); a level beyond the chain has a side of 1.
namespace
{
// Side of one face at a level. One number is enough because a cubemap is created with equal width
// and height. Callers use it for both the block and the array, so the two agree.
int FaceLevelSide(const Cubemap& cube, int mipLevel)
{
    // The level is limited to 0 to 30 to keep the shift defined for an int. With faces of 64,
    // level 3 gives 8, level 9 shifts down to 0 and is raised to 1, and level -2 is treated as
    // level 0 and gives 64. The level itself is passed on unlimited, so the texture still sees
    // what the script asked for.
    return std::max(1, cube.GetDataWidth() >> std::min(std::max(mipLevel, 0), 30));
}
}  // namespace

void Cubemap_CUSTOM_INTERNAL_CALL_SetPixel(ReadOnlyScriptingObjectOfType<Cubemap> self, int face, int x, int y, ColorRGBAf& color)
{
    if (Cubemap* cube = ReadableTexture(self))
        cube->SetPixel(face, x, y, color);
}

void Cubemap_CUSTOM_GetPixel(ReadOnlyScriptingObjectOfType<Cubemap> self, int face, int x, int y, ColorRGBAf& value)
{
    value = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    if (Cubemap* cube = ReadableTexture(self))
        value = cube->GetPixel(face, x, y);
}

MonoArray* Cubemap_CUSTOM_GetPixels(ReadOnlyScriptingObjectOfType<Cubemap> self, int face, int miplevel)
{
    Cubemap* cube = ReadableTexture(self);
    if (cube == nullptr)
        return nullptr;
    const int side = FaceLevelSide(*cube, miplevel);
    // The side is at least 1, so the array has at least one element and its data address can be
    // taken without a test for zero.
    const int64_t count = static_cast<int64_t>(side) * side;
    MonoArray* array = scripting_array_new(CommonClass(&CommonScriptingClasses::color), sizeof(ColorRGBAf), static_cast<uintptr_t>(count));
    // Reads the complete level of one face, starting at 0, 0. If the texture rejects the face or
    // the level, the script still receives the array.
    if (array != nullptr)
        cube->GetPixels(0, 0, side, side, miplevel, ArrayData<ColorRGBAf>(array), face);
    return array;
}

void Cubemap_CUSTOM_SetPixels(ReadOnlyScriptingObjectOfType<Cubemap> self, MonoArray* colors, int face, int miplevel)
{
    Cubemap* cube = ReadableTexture(self);
    if (cube == nullptr)
        return;
    const int side = FaceLevelSide(*cube, miplevel);
    const size_t length = Bindings::ScriptingArrayLength(colors);
    // The block is the whole face at that level, and the array's length goes along for the texture
    // to compare with it. As for 2D textures, the length is capped to an int and an empty array
    // becomes null.
    cube->SetPixels(0, 0, side, side, static_cast<int>(std::min<size_t>(length, INT32_MAX)), length != 0 ? ArrayData<ColorRGBAf>(colors) : nullptr,
                    miplevel, face);
}

int Cubemap_Get_Custom_PropMipmapCount(ReadOnlyScriptingObjectOfType<Cubemap> self)
{
    Cubemap* cube = Bindings::Resolve(self);
    return cube != nullptr ? cube->CountDataMipmaps() : 0;
}

void Cubemap_CUSTOM_Apply(ReadOnlyScriptingObjectOfType<Cubemap> self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    if (Cubemap* cube = ReadableTexture(self))
        cube->Apply(updateMipmaps != 0, makeNoLongerReadable != 0);
}

int Cubemap_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<Cubemap> self)
{
    Cubemap* cube = Bindings::Resolve(self);
    if (cube == nullptr)
        return 0;
    // Gives ARGB32 when there is no pixel storage, like the Texture2D property.
    return cube->GetSharedTextureData() != nullptr ? cube->GetDataFormat() : kTexFormatARGB32;
}

void Cubemap_CUSTOM_Internal_Create(ScriptingObjectOfType<Cubemap> mono, int size, int format, ScriptingBool mipmap)
{
    // Follows the same order as the creation of a Texture2D: produce, reset, initialise, connect
    // the wrapper, wake. The managed object has no native half until the wrapper is connected.
    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(kCubemapClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (cube == nullptr)
        return;
    cube->Reset();
    // The size serves as width and height, which FaceLevelSide relies on, and the storage gets 6
    // images, one for each face. No native handle is passed.
    if (!cube->InitTexture(size, size, static_cast<TextureFormat>(format), mipmap ? Texture2D::kMipmapMask : 0, 6, -1))
    {
        // Destroyed before the wrapper is connected, so the managed object does not refer to a
        // dead cubemap when the exception reaches the script.
        DestroySingleObject(cube);
        Scripting::SetPendingMonoException("Failed to create texture because of invalid parameters.");
        return;
    }
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), cube);
    cube->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Cubemap_CUSTOM_SmoothEdges(ReadOnlyScriptingObjectOfType<Cubemap> self, int smoothRegionWidthInPixels)
{
    // The width is passed on as given, in pixels; this binding sets no limits on it and makes no
    // readable check.
    if (Cubemap* cube = Bindings::Resolve(self))
        cube->FixupEdges(smoothRegionWidthInPixels);
}
