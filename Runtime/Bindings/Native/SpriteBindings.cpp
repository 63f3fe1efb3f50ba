// The natives of VezodEngine.Sprite, VezodEngine.SpriteRenderer and
// VezodEngine.Sprites.DataUtility: sprites made from textures, their
// rectangles, packing, pivot, border and mesh, script-supplied geometry, the
// renderer's sprite and colour, and the nine-slice helpers.
#include <cmath>
#include <cstring>

#include "Runtime/Bindings/Generated/ExportSpritesBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// The address of element 0, for bulk access. The array must have at least one element, and T must
// have the size of the managed element type.
template<class T>
T* ArrayData(MonoArray* array)
{
    return reinterpret_cast<T*>(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(T))));
}

// A null array counts as empty, so callers can test the count alone before they ask for the data.
uint32_t ArrayCount(MonoArray* array)
{
    return array != nullptr ? static_cast<uint32_t>(mono_array_length_safe(array)) : 0u;
}

MonoClass* Vector2Class()
{
    return GetScriptingManager().GetCommonClasses().vector2;
}

// A new Vector2 array, one element per vertex from pick.
template<class Pick>
MonoArray* VertexArray(const SpriteRenderData& rd, Pick pick)
{
    const uint32_t count = static_cast<uint32_t>(rd.vertices.size());
    MonoArray* array = scripting_array_new(Vector2Class(), static_cast<int>(sizeof(Vector2f)), count);
    // An empty array has no element 0 to take the address of, so it is returned as it is. A failed
    // allocation comes back as null.
    if (array == nullptr || count == 0)
        return array;
    // This raw pointer is held across the whole loop, so pick must not allocate managed memory,
    // which could trigger a collection. Vector2f holds no references, so plain stores are enough.
    Vector2f* out = ArrayData<Vector2f>(array);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = pick(rd.vertices[i]);
    return array;
}

// Packed, but not into a rectangle of the atlas.
bool PackedNotRectangle(const SpriteRenderData& rd)
{
    // Both low bits must be set: raw settings of 3 or 7 give true, while 1 or 2 give false.
    return (rd.settingsRaw & 3u) == 3u;
}

bool Finite(const Rectf& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
}  // namespace

// Checks the arguments first, so no Sprite object exists yet when one is refused. A rejected
// rectangle or scale leaves an exception pending; a missing texture or failed production just
// returns null.
MonoObject* Sprite_CUSTOM_INTERNAL_CALL_Create(ReadOnlyScriptingObjectOfType<Texture2D> texture, Rectf& rect, Vector2fIcall& pivot, float pixelsPerUnit,
                                               unsigned int extrude, int meshType, Vector4f& border)
{
    Texture2D* tex = texture.GetPtr();
    if (tex == nullptr)
        return nullptr;
    const int width = tex->GetDataWidth(), height = tex->GetDataHeight();
    // The rectangle may touch the texture's edge but not cross it. On a texture 256 wide, x 200
    // with width 56 reaches exactly 256 and passes, while width 64 reaches 264 and is refused.
    if (rect.x + rect.width > float(width) || rect.y + rect.height > float(height))
    {
        Scripting::SetPendingArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect.x, rect.y, rect.width, rect.height, width,
                                               height);
        return nullptr;
    }
    // Values no sprite can be drawn with (NaN passes the comparison above):
    // refused here rather than turned into infinite vertices.
    if (!Finite(rect) || !(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit))
    {
        Scripting::SetPendingArgumentException("Could not create sprite (%f, %f, %f, %f) at %f pixels per unit: the rectangle must be finite and the pixels per unit above 0.",
                                               rect.x, rect.y, rect.width, rect.height, pixelsPerUnit);
        return nullptr;
    }
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(kSpriteClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    // The new object is reset and awakened before Initialize gives it its texture, rectangle and
    // border. The second AwakeFromLoad below comes after that, so it runs on the finished data;
    // keep this order.
    sprite->Reset();
    sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Only mesh type 1 selects the tight mesh; any other number from script falls back to the full
    // rectangle.
    sprite->Initialize(tex, rect, Vector2f(pivot.x, pivot.y), pixelsPerUnit, extrude, meshType == 1 ? kSpriteMeshTypeTight : kSpriteMeshTypeFullRect,
                       border);
    sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return Scripting::ScriptingWrapperFor(sprite);
}

// When no sprite is resolved, value keeps what the caller passed in. The other getters here that
// write through a reference do the same.
void Sprite_CUSTOM_INTERNAL_get_bounds(ReadOnlyScriptingObjectOfType<Sprite> self, AABB& value)
{
    if (Sprite* sprite = Bindings::Resolve(self))
        value = sprite->GetBounds(Vector2f(0, 0));
}

void Sprite_CUSTOM_INTERNAL_get_rect(ReadOnlyScriptingObjectOfType<Sprite> self, Rectf& value)
{
    if (Sprite* sprite = Bindings::Resolve(self))
        value = sprite->GetRect();
}

float Sprite_Get_Custom_PropPixelsPerUnit(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    Sprite* sprite = Bindings::Resolve(self);
    // 0 can only mean that there was no sprite to ask if the sprite's own scale is above 0, as
    // Create requires.
    return sprite != nullptr ? sprite->GetPixelsToUnits() : 0.0f;
}

MonoObject* Sprite_Get_Custom_PropTexture(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return nullptr;
    // The texture, texture rectangle, its offset and the UVs are read from the play mode render
    // data, while vertices, triangles and packing settings come from GetRenderData. Keep the two
    // apart when adding a getter.
    Texture2D* texture = sprite->GetRenderDataForPlayMode().texture;
    return texture != nullptr ? Scripting::ScriptingWrapperFor(texture) : nullptr;
}

void Sprite_CUSTOM_INTERNAL_get_textureRect(ReadOnlyScriptingObjectOfType<Sprite> self, Rectf& value)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return;
    const SpriteRenderData& rd = sprite->GetRenderDataForPlayMode();
    // Refused before value is written, so the caller never receives a rectangle that does not
    // describe the sprite.
    if (PackedNotRectangle(rd))
    {
        Scripting::SetPendingMonoException("Sprite is not rectangle-packed. TextureRect is invalid.");
        return;
    }
    value = rd.textureRect;
}

ScriptingBool Sprite_Get_Custom_PropPacked(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    Sprite* sprite = Bindings::Resolve(self);
    // A missing sprite reports as not packed, and unlike the packing mode and rotation getters
    // this one raises no exception for an unpacked sprite.
    return Bindings::ToScripting(sprite != nullptr && SpriteSettings::Packed(sprite->GetRenderData().settingsRaw) != 0);
}

namespace
{
// The settings of a packed sprite; false (with an exception pending when the
// sprite is there but not packed) otherwise.
bool PackedSettings(ReadOnlyScriptingObjectOfType<Sprite> self, uint32_t& raw)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return false;
    // raw is filled in before the packed test, so it may be set even when false is returned;
    // callers use it only on true.
    raw = sprite->GetRenderData().settingsRaw;
    if (SpriteSettings::Packed(raw))
        return true;
    Scripting::SetPendingMonoException("Sprite is not packed.");
    return false;
}
}  // namespace

// The 0 returned on failure is only a filler value: for an unpacked sprite the pending exception
// is what tells script that the call failed.
int Sprite_Get_Custom_PropPackingMode(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    uint32_t raw = 0;
    return PackedSettings(self, raw) ? static_cast<int>(SpriteSettings::PackingMode(raw)) : 0;
}

int Sprite_Get_Custom_PropPackingRotation(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    uint32_t raw = 0;
    return PackedSettings(self, raw) ? static_cast<int>(SpriteSettings::PackingRotation(raw)) : 0;
}

void Sprite_CUSTOM_Internal_GetTextureRectOffset(ReadOnlyScriptingObjectOfType<Sprite> self, Vector2fIcall& output)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return;
    const SpriteRenderData& rd = sprite->GetRenderDataForPlayMode();
    // Same rule as for the texture rectangle: an offset is only given when the sprite is not
    // packed in another shape, and output stays untouched otherwise.
    if (PackedNotRectangle(rd))
    {
        Scripting::SetPendingMonoException("Sprite is not rectangle-packed. TextureRectOffset is invalid.");
        return;
    }
    output.x = rd.textureRectOffset.x;
    output.y = rd.textureRectOffset.y;
}

void Sprite_CUSTOM_Internal_GetPivot(ReadOnlyScriptingObjectOfType<Sprite> self, Vector2fIcall& output)
{
    if (Sprite* sprite = Bindings::Resolve(self))
    {
        const Vector2f pivot = sprite->GetPivot();
        output.x = pivot.x;
        output.y = pivot.y;
    }
}

void Sprite_CUSTOM_INTERNAL_get_border(ReadOnlyScriptingObjectOfType<Sprite> self, Vector4f& value)
{
    if (Sprite* sprite = Bindings::Resolve(self))
        value = sprite->GetBorder();
}

MonoArray* Sprite_Get_Custom_PropVertices(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return nullptr;
    // Sprite geometry is handed to script in 2D, so the z of each position is dropped.
    return VertexArray(sprite->GetRenderData(), [](const SpriteVertex& v) { return Vector2f(v.position.x, v.position.y); });
}

MonoArray* Sprite_Get_Custom_PropTriangles(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return nullptr;
    const dynamic_array<uint16_t>& indices = sprite->GetRenderData().indices;
    MonoArray* array = scripting_array_new(mono_get_uint16_class(), 2, indices.size());
    // The element size of 2 given above equals sizeof(uint16_t), so the indices can be copied as
    // one block. An empty list skips the copy because ArrayData needs a first element.
    if (array != nullptr && !indices.empty())
        std::memcpy(ArrayData<uint16_t>(array), indices.data(), indices.size() * sizeof(uint16_t));
    return array;
}

MonoArray* Sprite_Get_Custom_PropUv(ReadOnlyScriptingObjectOfType<Sprite> self)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return nullptr;
    SpriteRenderData& rd = sprite->GetRenderDataForPlayMode();
    // The UVs are computed into the render data's own vertices, and VertexArray then reads them
    // from there, so this call has to come first. It also means that this getter writes to the
    // sprite's render data, which is why rd is not const.
    rd.CalculateUVs(false, sprite->GetSourcePivot(), sprite->GetRect());
    return VertexArray(rd, [](const SpriteVertex& v) { return v.uv; });
}

void Sprite_CUSTOM_OverrideGeometry(ReadOnlyScriptingObjectOfType<Sprite> self, MonoArray* vertices, MonoArray* triangles)
{
    Sprite* sprite = Bindings::Resolve(self);
    if (sprite == nullptr)
        return;
    // A sprite closed to scripts gets a logged error, not an exception, and its geometry stays as
    // it was.
    if (!sprite->CanAccessFromScript())
    {
        ErrorString(Format("Not allowed to override geometry on sprite '%s'", sprite->GetName()).c_str());
        return;
    }
    // Null and empty arrays are treated alike: each gives a count of 0 and a null pointer below,
    // and ArrayData is never asked for the first element of an empty array.
    const uint32_t vertexCount = ArrayCount(vertices), indexCount = ArrayCount(triangles);
    // The pointers lead straight into the managed arrays and are not copied here, so they are
    // meant for use during this call only.
    sprite->OverrideGeometry(vertexCount != 0 ? ArrayData<Vector2f>(vertices) : nullptr, vertexCount,
                             indexCount != 0 ? ArrayData<uint16_t>(triangles) : nullptr, indexCount);
}

MonoObject* SpriteRenderer_CUSTOM_GetSprite_INTERNAL(ReadOnlyScriptingObjectOfType<SpriteRenderer> self)
{
    SpriteRenderer* renderer = Bindings::Resolve(self);
    if (renderer == nullptr)
        return nullptr;
    Sprite* sprite = renderer->GetSprite();
    // A renderer with no sprite assigned gives script a null reference.
    return sprite != nullptr ? Scripting::ScriptingWrapperFor(sprite) : nullptr;
}

void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(ReadOnlyScriptingObjectOfType<SpriteRenderer> self, ReadOnlyScriptingObjectOfType<Sprite> sprite)
{
    SpriteRenderer* renderer = Bindings::Resolve(self);
    if (renderer == nullptr)
        return;
    // The wrapper's instance ID also names a destroyed sprite.
    MonoObject* wrapper = sprite.GetScriptingObject();
    // A null wrapper becomes instance ID 0, which clears the renderer's sprite. The reference is
    // built from the ID alone, without resolving the sprite first.
    renderer->SetSprite(PPtr<Sprite>(wrapper != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(wrapper) : 0));
}

void SpriteRenderer_CUSTOM_INTERNAL_get_color(ReadOnlyScriptingObjectOfType<SpriteRenderer> self, ColorRGBAf& value)
{
    if (SpriteRenderer* renderer = Bindings::Resolve(self))
        value = renderer->GetColor();
}

void SpriteRenderer_CUSTOM_INTERNAL_set_color(ReadOnlyScriptingObjectOfType<SpriteRenderer> self, ColorRGBAf& value)
{
    if (SpriteRenderer* renderer = Bindings::Resolve(self))
        renderer->SetColor(value);
}

void DataUtility_CUSTOM_GetInnerUV(ReadOnlyScriptingObjectOfType<Sprite> sprite, Vector4f& value)
{
    if (Sprite* s = Bindings::Resolve(sprite))
        value = s->GetInnerUVs();
}

void DataUtility_CUSTOM_GetOuterUV(ReadOnlyScriptingObjectOfType<Sprite> sprite, Vector4f& value)
{
    if (Sprite* s = Bindings::Resolve(sprite))
        value = s->GetOuterUVs();
}

void DataUtility_CUSTOM_GetPadding(ReadOnlyScriptingObjectOfType<Sprite> sprite, Vector4f& value)
{
    if (Sprite* s = Bindings::Resolve(sprite))
        value = s->GetPadding();
}

void DataUtility_CUSTOM_Internal_GetMinSize(ReadOnlyScriptingObjectOfType<Sprite> sprite, Vector2fIcall& output)
{
    if (Sprite* s = Bindings::Resolve(sprite))
    {
        // The smallest size at which the borders fit side by side: x and z are the horizontal
        // pair, y and w the vertical one. A border of (4, 6, 8, 2) gives 4 + 8 = 12 wide and 6 + 2
        // = 8 high.
        const Vector4f& b = s->GetBorder();
        output.x = b.x + b.z;
        output.y = b.y + b.w;
    }
}
