// The natives of VezodEngine.TrailRenderer, VezodEngine.LineRenderer,
// VezodEngine.BillboardAsset and VezodEngine.BillboardRenderer: the trail's
// time, widths and self-destruction flag, the line's widths, colours,
// positions and space, the billboard asset's size, counts and material, its
// render and preview meshes and its material properties for a camera, and
// the billboard renderer's asset.
#include "Runtime/Bindings/Generated/ExportBillboardRendererBindings.h"
#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardBatchManager.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"

namespace
{
// Maps 0..1 to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, which
// the cast cuts to 255.
uint8_t ToColorByte(float value)
{
    // NaN counts as 0 as a negative value does.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // The clamp has to come first, because converting a float that does not fit into uint8_t is
    // undefined in C++.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Narrows each channel by itself, so brightness above 1 is lost: (2, 0.5, 0, 1) becomes (255, 128,
// 0, 255).
ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    return ColorRGBA32(ToColorByte(c.r), ToColorByte(c.g), ToColorByte(c.b), ToColorByte(c.a));
}

// The argument's instance ID, also of a destroyed object; 0 for null.
template<class T>
int ArgumentInstanceID(const ReadOnlyScriptingObjectOfType<T>& value)
{
    // Reads the managed object without looking up the native one, so unlike Bindings::Resolve it
    // raises no null-object exception. The callers use it for arguments where null is a legal
    // value.
    MonoObject* wrapper = value.GetScriptingObject();
    return wrapper != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(wrapper) : 0;
}
}  // namespace

float TrailRenderer_Get_Custom_PropTime(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    // The fallback value is what the call returns while the exception raised by Resolve is
    // pending. The other getters for these renderers and assets follow the same pattern.
    return trail != nullptr ? trail->GetTime() : 0.0f;
}

void TrailRenderer_Set_Custom_PropTime(ReadOnlyScriptingObjectOfType<TrailRenderer> self, float value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetTime(value);
}

float TrailRenderer_Get_Custom_PropStartWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    return trail != nullptr ? trail->GetStartWidth() : 0.0f;
}

void TrailRenderer_Set_Custom_PropStartWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self, float value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetStartWidth(value);
}

float TrailRenderer_Get_Custom_PropEndWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    return trail != nullptr ? trail->GetEndWidth() : 0.0f;
}

void TrailRenderer_Set_Custom_PropEndWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self, float value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetEndWidth(value);
}

ScriptingBool TrailRenderer_Get_Custom_PropAutodestruct(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    // The && gives a plain bool, so a script receives exactly 0 or 1, and 0 for a null receiver.
    return trail != nullptr && trail->GetAutodestruct();
}

void TrailRenderer_Set_Custom_PropAutodestruct(ReadOnlyScriptingObjectOfType<TrailRenderer> self, ScriptingBool value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetAutodestruct(value != 0);
}

// The colours arrive as floats but the line takes 8-bit ones, so values are clamped and rounded by
// ToColor32 before they are stored.
void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(ReadOnlyScriptingObjectOfType<LineRenderer> self, ColorRGBAf& start, ColorRGBAf& end)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetColors(ToColor32(start), ToColor32(end));
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(ReadOnlyScriptingObjectOfType<LineRenderer> self, float start, float end)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetWidth(start, end);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(ReadOnlyScriptingObjectOfType<LineRenderer> self, int count)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetVertexCount(count);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(ReadOnlyScriptingObjectOfType<LineRenderer> self, int index, Vector3f& position)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetPosition(index, position);
}

ScriptingBool LineRenderer_Get_Custom_PropUseWorldSpace(ReadOnlyScriptingObjectOfType<LineRenderer> self)
{
    LineRenderer* line = Bindings::Resolve(self);
    return line != nullptr && line->GetUseWorldSpace();
}

void LineRenderer_Set_Custom_PropUseWorldSpace(ReadOnlyScriptingObjectOfType<LineRenderer> self, ScriptingBool value)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetUseWorldSpace(value != 0);
}

float BillboardAsset_Get_Custom_PropWidth(ReadOnlyScriptingObjectOfType<BillboardAsset> self)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    return asset != nullptr ? asset->GetWidth() : 0.0f;
}

void BillboardAsset_Set_Custom_PropWidth(ReadOnlyScriptingObjectOfType<BillboardAsset> self, float value)
{
    if (BillboardAsset* asset = Bindings::Resolve(self))
        asset->SetWidth(value);
}

float BillboardAsset_Get_Custom_PropHeight(ReadOnlyScriptingObjectOfType<BillboardAsset> self)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    return asset != nullptr ? asset->GetHeight() : 0.0f;
}

void BillboardAsset_Set_Custom_PropHeight(ReadOnlyScriptingObjectOfType<BillboardAsset> self, float value)
{
    if (BillboardAsset* asset = Bindings::Resolve(self))
        asset->SetHeight(value);
}

float BillboardAsset_Get_Custom_PropBottom(ReadOnlyScriptingObjectOfType<BillboardAsset> self)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    return asset != nullptr ? asset->GetBottom() : 0.0f;
}

void BillboardAsset_Set_Custom_PropBottom(ReadOnlyScriptingObjectOfType<BillboardAsset> self, float value)
{
    if (BillboardAsset* asset = Bindings::Resolve(self))
        asset->SetBottom(value);
}

// The count is the size of the asset's texture coordinate list, one entry per image. It is read
// from the list at each call, as are the vertex and index counts, so there is no separate counter
// to keep in step.
int BillboardAsset_Get_Custom_PropImageCount(ReadOnlyScriptingObjectOfType<BillboardAsset> self)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    return asset != nullptr ? static_cast<int>(asset->GetImageTexCoords().size()) : 0;
}

int BillboardAsset_Get_Custom_PropVertexCount(ReadOnlyScriptingObjectOfType<BillboardAsset> self)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    return asset != nullptr ? static_cast<int>(asset->GetVertices().size()) : 0;
}

// Counts single indices, not triangles: two triangles read as 6.
int BillboardAsset_Get_Custom_PropIndexCount(ReadOnlyScriptingObjectOfType<BillboardAsset> self)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    return asset != nullptr ? static_cast<int>(asset->GetIndices().size()) : 0;
}

MonoObject* BillboardAsset_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<BillboardAsset> self)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    if (asset == nullptr)
        return nullptr;
    // The asset keeps a reference rather than a pointer, so it has to be resolved at each read. A
    // reference that leads to no material gives null without an exception.
    Object* material = asset->GetMaterial().Resolve();
    return material != nullptr ? Scripting::ScriptingWrapperFor(material) : nullptr;
}

// Stores a reference built from the instance ID. A null material becomes ID 0, and the material is
// not resolved at this point.
void BillboardAsset_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<BillboardAsset> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    if (BillboardAsset* asset = Bindings::Resolve(self))
        asset->SetMaterial(MaterialReference(ArgumentInstanceID(value)));
}

MonoObject* BillboardRenderer_Get_Custom_PropBillboard(ReadOnlyScriptingObjectOfType<BillboardRenderer> self)
{
    BillboardRenderer* renderer = Bindings::Resolve(self);
    if (renderer == nullptr)
        return nullptr;
    BillboardAsset* asset = renderer->GetBillboard();
    return asset != nullptr ? Scripting::ScriptingWrapperFor(asset) : nullptr;
}

// As with the asset's material, the new billboard is stored by instance ID, so null is accepted
// and sets an empty reference.
void BillboardRenderer_Set_Custom_PropBillboard(ReadOnlyScriptingObjectOfType<BillboardRenderer> self, ReadOnlyScriptingObjectOfType<BillboardAsset> value)
{
    if (BillboardRenderer* renderer = Bindings::Resolve(self))
        renderer->SetBillboard(PPtr<BillboardAsset>(ArgumentInstanceID(value)));
}

// Fills the mesh with one copy of the billboard's cut-out shape for the vertex shader to place.
// Both the asset and the mesh are resolved before anything is written, so a null one of either
// leaves the mesh as it was.
void BillboardAsset_CUSTOM_MakeRenderMesh(ReadOnlyScriptingObjectOfType<BillboardAsset> self, ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                          float widthScale, float heightScale, float rotation)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    if (asset == nullptr)
        return;
    Mesh* target = Bindings::Resolve(mesh);
    if (target == nullptr)
        return;
    const BillboardDescriptor d = asset->GetDescriptor();
    const uint32_t n = d.vertexCount;
    // The vertex shader places the billboard: every position is the origin,
    // the cut-out vertex and the instance values ride in the texture channels.
    dynamic_array<Vector3f> positions(n, Vector3f(0, 0, 0), kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(n, ColorRGBA32(0, 0, 0, 0), kMemTempAlloc);
    // Each vertex carries the same four values: scales 2 and 3 with rotation 0.5 put (2, 3, 0.5,
    // 0) on all n vertices.
    dynamic_array<Vector4f> instance(n, Vector4f(widthScale, heightScale, rotation, 0), kMemTempAlloc);
    // The positions come first with the vertex count n, the channels follow with the same n, and
    // the indices go last, when the vertices they refer to are in place.
    target->SetVertices(positions.data(), n);
    target->SetColors(colors.data(), n);
    target->SetUv(0, d.vertices, n);
    // The vectors are handed over as one flat float array, four per vertex, which relies on
    // Vector4f being four packed floats.
    target->SetUv(1, reinterpret_cast<const float*>(instance.data()), 4, n);
    target->SetIndices(d.indices, d.indexCount, 0, kPrimitiveTriangles);
}

// The block is resolved before the camera, so if both are null the exception concerns the block.
// In either case the block is left unfilled.
void BillboardAsset_CUSTOM_MakeMaterialProperties(ReadOnlyScriptingObjectOfType<BillboardAsset> self,
                                                  ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties,
                                                  ReadOnlyScriptingObjectOfType<Camera> camera)
{
    BillboardBatchManager& manager = GetBillboardBatchManager();
    SharedMaterialPropertyBlock* block = Bindings::Resolve(properties);
    if (block == nullptr)
        return;
    Camera* view = Bindings::Resolve(camera);
    if (view == nullptr)
        return;
    // The asset itself is not checked: a null one gives the camera properties
    // alone.
    manager.MakeTempProperties(*block, view->GetCameraToWorldMatrix(), ArgumentInstanceID(self));
}

// Builds a two-sided mesh that can be shown without the billboard shader: real positions, then a
// second copy of the shape facing the other way. Vertices 0..n-1 and indices 0..m-1 are the front,
// n..2n-1 and m..2m-1 the back.
void BillboardAsset_CUSTOM_MakePreviewMesh(ReadOnlyScriptingObjectOfType<BillboardAsset> self, ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    BillboardAsset* asset = Bindings::Resolve(self);
    if (asset == nullptr)
        return;
    const BillboardDescriptor d = asset->GetDescriptor();
    const uint32_t n = d.vertexCount;
    const uint32_t m = d.indexCount;
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    // The arrays start uninitialised; the loop below writes entries i and n + i for each i < n,
    // which covers all 2n.
    positions.resize_uninitialized(2 * n);
    normals.resize_uninitialized(2 * n);
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f& v = d.vertices[i];
        // Cut-out x is centred on the origin and y rises from the bottom edge. With width 4,
        // height 6 and bottom -1, the vertex (0.25, 0.5) lands at x = -0.25 * 4 = -1 and y = 3 - 1
        // = 2.
        positions[i] = positions[n + i] = Vector3f((v.x - 0.5f) * d.width, v.y * d.height + d.bottom, 0);
        // The two sides share positions but need opposite normals, which is why the vertices are
        // doubled and not just the indices.
        normals[i] = Vector3f(0, 0, 1);
        normals[n + i] = Vector3f(0, 0, -1);
    }
    // 32-bit indices: the back copies start at n, which can pass 16 bits.
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(2 * m);
    for (uint32_t i = 0; i < m; ++i)
        indices[i] = d.indices[i];
    // The largest multiple of 3 within m: 8 indices give 6, two whole triangles, with two left
    // over.
    const uint32_t whole = m - m % 3;
    for (uint32_t t = 0; t < whole; t += 3)
    {
        // Swapping the first and last corner reverses the winding, so the copy faces backwards.
        // With n = 4 the triangle (0, 1, 2) becomes (6, 5, 4).
        indices[m + t] = d.indices[t + 2] + n;
        indices[m + t + 1] = d.indices[t + 1] + n;
        indices[m + t + 2] = d.indices[t] + n;
    }
    // A trailing partial triangle has no winding to reverse.
    for (uint32_t i = whole; i < m; ++i)
        indices[m + i] = d.indices[i] + n;
    // The mesh is resolved only after the arrays are built, so a null mesh raises its exception
    // here and nothing has been written.
    Mesh* target = Bindings::Resolve(mesh);
    if (target == nullptr)
        return;
    target->SetVertices(positions.data(), 2 * n);
    // The mesh is looked up again after each setter instead of reusing the pointer from before. If
    // it no longer resolves, the remaining steps are skipped.
    if ((target = Bindings::Resolve(mesh)) == nullptr)
        return;
    target->SetNormals(normals.data(), 2 * n);
    if ((target = Bindings::Resolve(mesh)) == nullptr)
        return;
    target->SetIndices(indices.data(), 2 * m, 0, kPrimitiveTriangles);
}
