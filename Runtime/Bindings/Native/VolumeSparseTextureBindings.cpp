// VezodEngine.Texture3D (creation, whole-level pixels, apply) and
// VezodEngine.SparseTexture (creation, tile size, tile uploads and eviction).
// Element counts of the arrays made for scripts are computed in 64 bits.
#include <algorithm>
#include <climits>

#include "Runtime/Bindings/Generated/ExportTextureBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Textures/SparseTexture/SparseTexture.h"
#include "Runtime/Textures/Texture3D/Texture3D.h"

namespace volumeSparseBindings
{
// Gives a typed pointer to the first element of a managed array. The element size handed to the
// array call is sizeof(T), so T has to match the managed element type byte for byte, or access
// through the pointer would land on the wrong data.
template<class T>
T* Elements(MonoArray* array)
{
    return reinterpret_cast<T*>(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(T))));
}

// The native setters take the count as an int, so a longer array is cut to INT_MAX instead of
// wrapping to a negative number: 3000000000 elements become 2147483647.
int ArrayCount(MonoArray* array)
{
    return static_cast<int>(std::min<size_t>(Bindings::ScriptingArrayLength(array), INT_MAX));
}

// Colours in a level of the volume (at least one texel per side); levels
// beyond any chain count as single texels.
int64_t LevelElements(const Texture3D& texture, int mipLevel)
{
    // Shifting an int by a negative amount, or by 32 and more, is undefined in C++, so a script's
    // level is first brought into 0 to 30. Level -1 counts as level 0.
    const int shift = std::min(std::max(mipLevel, 0), 30);
    // The cast on the first factor makes the whole product 64-bit: 2048 x 2048 x 2048 is
    // 8589934592, too much for an int. A 64 x 32 x 16 volume at level 5 has sides 2, 1 and,
    // through max, 1, so 2 colours.
    return static_cast<int64_t>(std::max(1, texture.GetDataWidth() >> shift)) * std::max(1, texture.GetDataHeight() >> shift) *
           std::max(1, texture.GetDepth() >> shift);
}

// Shared body of both pixel getters. The native colour type, the managed class and the Texture3D
// getter are chosen together by the caller and have to describe the same colour layout, since the
// getter writes native colours directly into the managed array.
template<class Color>
MonoArray* GetLevel(const ReadOnlyScriptingObjectOfType<Texture3D>& self, int mipLevel, MonoClass* CommonScriptingClasses::*klass,
                    bool (Texture3D::*get)(Color*, int) const)
{
    Texture3D* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return nullptr;
    // The getter is not told the length of the array it fills, so this count has to cover what it
    // writes for the level.
    const int64_t count = LevelElements(*texture, mipLevel);
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().*klass, sizeof(Color), static_cast<uintptr_t>(count));
    if (array != nullptr)
        (texture->*get)(Elements<Color>(array), mipLevel);
    return array;
}
}  // namespace volumeSparseBindings

using namespace volumeSparseBindings;

// ---- Texture3D ----

int Texture3D_Get_Custom_PropDepth(ReadOnlyScriptingObjectOfType<Texture3D> self)
{
    Texture3D* texture = Bindings::Resolve(self);
    // A receiver that does not resolve reads as 0, so the property has a value to return in that
    // case too.
    return texture != nullptr ? texture->GetDepth() : 0;
}

MonoArray* Texture3D_CUSTOM_GetPixels(ReadOnlyScriptingObjectOfType<Texture3D> self, int miplevel)
{
    return GetLevel<ColorRGBAf>(self, miplevel, &CommonScriptingClasses::color, &Texture3D::GetPixels);
}

MonoArray* Texture3D_CUSTOM_GetPixels32(ReadOnlyScriptingObjectOfType<Texture3D> self, int miplevel)
{
    return GetLevel<ColorRGBA32>(self, miplevel, &CommonScriptingClasses::color32, &Texture3D::GetPixels32);
}

void Texture3D_CUSTOM_SetPixels(ReadOnlyScriptingObjectOfType<Texture3D> self, MonoArray* colors, int miplevel)
{
    Texture3D* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return;
    const int count = ArrayCount(colors);
    // An empty array has no element 0 to point at, so null goes along with the zero count.
    texture->SetPixels(count, count != 0 ? Elements<ColorRGBAf>(colors) : nullptr, miplevel);
}

void Texture3D_CUSTOM_SetPixels32(ReadOnlyScriptingObjectOfType<Texture3D> self, MonoArray* colors, int miplevel)
{
    Texture3D* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return;
    const int count = ArrayCount(colors);
    texture->SetPixels32(count, count != 0 ? Elements<ColorRGBA32>(colors) : nullptr, miplevel);
}

void Texture3D_CUSTOM_Apply(ReadOnlyScriptingObjectOfType<Texture3D> self, ScriptingBool updateMipmaps)
{
    if (Texture3D* texture = Bindings::Resolve(self))
        texture->UpdateImageData(updateMipmaps != 0);
}

int Texture3D_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<Texture3D> self)
{
    Texture3D* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetFormat() : 0;
}

// Builds the native texture for a managed object that scripts have already constructed. The
// wrapper is connected after InitTexture has succeeded and before AwakeFromLoad, so a failed
// creation leaves the managed object without a native one.
void Texture3D_CUSTOM_Internal_Create(ScriptingObjectOfType<Texture3D> mono, int width, int height, int depth, int format, ScriptingBool mipmap)
{
    Texture3D* texture = static_cast<Texture3D*>(Object::Produce(kTexture3DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return;
    texture->Reset();
    if (!texture->InitTexture(width, height, depth, static_cast<TextureFormat>(format), mipmap != 0))
    {
        DestroySingleObject(texture);
        // The exception is recorded as pending and C++ execution goes on, which is why the
        // explicit return has to follow.
        Scripting::SetPendingMonoException("Failed to create texture because of invalid parameters.");
        return;
    }
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// ---- SparseTexture ----

int SparseTexture_Get_Custom_PropTileWidth(ReadOnlyScriptingObjectOfType<SparseTexture> self)
{
    SparseTexture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetTileWidth() : 0;
}

int SparseTexture_Get_Custom_PropTileHeight(ReadOnlyScriptingObjectOfType<SparseTexture> self)
{
    SparseTexture* texture = Bindings::Resolve(self);
    return texture != nullptr ? texture->GetTileHeight() : 0;
}

ScriptingBool SparseTexture_Get_Custom_PropIsCreated(ReadOnlyScriptingObjectOfType<SparseTexture> self)
{
    SparseTexture* texture = Bindings::Resolve(self);
    return Bindings::ToScripting(texture != nullptr && texture->IsCreated());
}

// Same order as the Texture3D creation: produce, reset, initialise, connect the wrapper, awake.
void SparseTexture_CUSTOM_Internal_Create(ScriptingObjectOfType<SparseTexture> mono, int width, int height, int format, int mipCount, ScriptingBool linear)
{
    SparseTexture* texture = static_cast<SparseTexture*>(Object::Produce(kSparseTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return;
    texture->Reset();
    if (!texture->InitTexture(width, height, static_cast<TextureFormat>(format), mipCount, linear != 0))
    {
        // On this failure path the texture goes through AwakeFromLoad before it is destroyed, a
        // step the Texture3D version does not take.
        texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        DestroySingleObject(texture);
        Scripting::SetPendingMonoException("Failed to create sparse texture because of invalid parameters.");
        return;
    }
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void SparseTexture_CUSTOM_UpdateTile(ReadOnlyScriptingObjectOfType<SparseTexture> self, int tileX, int tileY, int miplevel, MonoArray* data)
{
    SparseTexture* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return;
    // A null array is passed on as a null pointer with count 0. Here the count is in 32-bit
    // colours; the raw variant below counts bytes.
    const int count = data != nullptr ? ArrayCount(data) : 0;
    texture->UploadTileColor32(tileX, tileY, miplevel, data != nullptr ? Elements<ColorRGBA32>(data) : nullptr, count);
}

void SparseTexture_CUSTOM_UpdateTileRaw(ReadOnlyScriptingObjectOfType<SparseTexture> self, int tileX, int tileY, int miplevel, MonoArray* data)
{
    SparseTexture* texture = Bindings::Resolve(self);
    if (texture == nullptr)
        return;
    const int count = data != nullptr ? ArrayCount(data) : 0;
    texture->UploadTile(tileX, tileY, miplevel, data != nullptr ? Elements<uint8_t>(data) : nullptr, count);
}

void SparseTexture_CUSTOM_UnloadTile(ReadOnlyScriptingObjectOfType<SparseTexture> self, int tileX, int tileY, int miplevel)
{
    // Eviction is an upload with no data: null and size 0. UpdateTileRaw with a null array ends in
    // the same call.
    if (SparseTexture* texture = Bindings::Resolve(self))
        texture->UploadTile(tileX, tileY, miplevel, nullptr, 0);
}
