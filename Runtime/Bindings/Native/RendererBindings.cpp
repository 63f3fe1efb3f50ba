// VezodEngine.Renderer (materials and their per-renderer copies, shadows,
// lightmap indices and scale-offsets, probes, property blocks, sorting, static
// batching, bounds and matrices) and VezodEngine.SkinnedMeshRenderer (bones,
// mesh, quality, bounds, baking, blend-shape weights). The shared material of
// the first slot lives with the mesh natives.
//
// Every member raises System.NullReferenceException with an empty message for
// a null or destroyed receiver. Material and transform arguments are stored by
// the instance ID of the native object behind their wrapper (0 for a null or
// destroyed one), so a slot never names an object scripts no longer see.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Environment/ReflectionProbe.h"
#include "Runtime/Environment/ReflectionProbeBlendLists.h"
#include "Runtime/Environment/ReflectionProbes.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

namespace
{
// The receiver as the component class the managed class stands for; null after
// the null-object exception for a null, destroyed or mistyped wrapper.
template<class T>
T* RendererReceiverAs(const ReadOnlyScriptingObjectOfType<Object>& self, int classID)
{
    Object* object = self.GetPtr();
    // The wrapper is typed only as Object, so the class is tested at run time before the cast
    // below. T and classID must name the same class, because the cast relies on this test alone.
    if (object == nullptr || !object->IsDerivedFrom(classID))
    {
        Bindings::SetPendingNullExceptionObject();
        return nullptr;
    }
    return static_cast<T*>(object);
}

Renderer* RendererReceiver(const ReadOnlyScriptingObjectOfType<Object>& self)
{
    // Classes derived from Renderer pass as well, so the Renderer members also work on more
    // specific renderers.
    return RendererReceiverAs<Renderer>(self, kRendererClassID);
}

SkinnedMeshRenderer* SkinnedReceiver(const ReadOnlyScriptingObjectOfType<Object>& self)
{
    // A renderer of another kind is refused here with the same exception as a null one, even
    // though it would pass RendererReceiver.
    return RendererReceiverAs<SkinnedMeshRenderer>(self, kSkinnedMeshRendererClassID);
}

// The instance ID of the native object behind a wrapper; 0 for a null wrapper
// or one whose object is gone.
int RendererArgumentInstanceID(MonoObject* wrapper)
{
    // Reads the pointer without raising anything. That is the difference from a receiver: a null
    // argument is a legal way to clear a reference, and it ends up as ID 0.
    Object* object = Bindings::CachedPtrOf(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

MonoObject* RendererTransformWrapper(PPtr<Transform> reference)
{
    // ID 0 means that nothing was assigned, so there is nothing to look up.
    if (reference.GetInstanceID() == 0)
        return nullptr;
    // The conversion to a pointer resolves the reference. An ID that is set but whose transform is
    // gone gives null here, and scripts then read null.
    Transform* transform = reference;
    return transform != nullptr ? Scripting::ScriptingWrapperFor(transform) : nullptr;
}

// Materials from a managed array into the slots, in order; the slot count
// becomes the array's length.
void StoreRendererMaterials(Renderer& renderer, MonoArray* materials)
{
    size_t count = Bindings::ScriptingArrayLength(materials);
    // The count is set first so that each index in the loop names an existing slot. A renderer
    // with three slots that gets a two-element array ends up with two, and an empty array leaves
    // none.
    renderer.SetMaterialCount(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = Scripting::GetScriptingArrayObjectElementNoRefImpl(materials, static_cast<intptr_t>(i));
        // A null or destroyed element is stored as ID 0 and still takes up its slot, so the
        // materials after it keep their index and stay with their submesh.
        renderer.SetMaterial(MaterialReference(RendererArgumentInstanceID(element)), static_cast<int>(i));
    }
}

void SetRendererMaterials(const ReadOnlyScriptingObjectOfType<Object>& self, MonoArray* materials)
{
    // The array is tested before the receiver, so when both are null the script sees the message
    // about the array. It also means StoreRendererMaterials can count on a non-null array.
    if (materials == nullptr)
    {
        Scripting::SetPendingNullException("material array is null");
        return;
    }
    if (Renderer* renderer = RendererReceiver(self))
        StoreRendererMaterials(*renderer, materials);
}

}  // namespace

// ---------------------------------------------------------------------------
// Renderer: enable, static batching, matrices, bounds

ScriptingBool Renderer_Get_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    // With a bad receiver the exception is already pending, and false merely fills the return
    // value. The other getters rely on the same pattern with 0, null or -1.
    return Bindings::ToScripting(renderer != nullptr && renderer->GetEnabled());
}

void Renderer_Set_Custom_PropEnabled(ReadOnlyScriptingObjectOfType<Object> self, ScriptingBool value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetEnabled(value != 0);
}

MonoObject* Renderer_Get_Custom_PropStaticBatchRootTransform(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return renderer != nullptr ? RendererTransformWrapper(renderer->GetStaticBatchRoot()) : nullptr;
}

void Renderer_Set_Custom_PropStaticBatchRootTransform(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Transform> value)
{
    // Only the ID is kept, not a pointer. Assigning null stores ID 0, which the getter turns back
    // into null.
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetStaticBatchRoot(PPtr<Transform>(RendererArgumentInstanceID(value.GetScriptingObject())));
}

int Renderer_Get_Custom_PropStaticBatchIndex(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    // An index of 0 is also what a renderer outside a static batch reports, as the test in the
    // IsPartOfStaticBatch getter shows.
    return renderer != nullptr ? static_cast<int>(renderer->GetStaticBatchIndex()) : 0;
}

void Renderer_CUSTOM_SetSubsetIndex(ReadOnlyScriptingObjectOfType<Object> self, int index, int subSetIndexForMaterial)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return;
    // Makes room so that slot index exists: with two slots and index 4 the count becomes 5. A
    // renderer that already has enough slots keeps them all, as the count is only raised. The
    // INT32_MAX test comes before index + 1 is computed, which keeps the sum from overflowing.
    if (index >= 0 && index < INT32_MAX && renderer->GetMaterialCount() < index + 1)
        renderer->SetMaterialCount(index + 1);
    renderer->SetSubsetIndex(index, subSetIndexForMaterial);
}

ScriptingBool Renderer_Get_Custom_PropIsPartOfStaticBatch(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return Bindings::ToScripting(renderer != nullptr && renderer->GetStaticBatchIndex() != 0);
}

void Renderer_CUSTOM_INTERNAL_get_worldToLocalMatrix(ReadOnlyScriptingObjectOfType<Object> self, Matrix4x4f& value)
{
    // The output is written only for a valid receiver; otherwise it stays as the caller passed it.
    // The other getters with a reference parameter leave it alone in the same case.
    if (Renderer* renderer = RendererReceiver(self))
        value = renderer->GetTransform().GetWorldToLocalMatrix();
}

void Renderer_CUSTOM_INTERNAL_get_localToWorldMatrix(ReadOnlyScriptingObjectOfType<Object> self, Matrix4x4f& value)
{
    // This matrix comes from the renderer, while the world-to-local one above comes from its
    // transform. Do not assume that the two are exact inverses of each other.
    if (Renderer* renderer = RendererReceiver(self))
        value = renderer->GetLocalToWorldMatrix();
}

void Renderer_CUSTOM_INTERNAL_get_bounds(ReadOnlyScriptingObjectOfType<Object> self, AABB& value)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return;
    // The box is calculated from the game object and not read from the renderer. Without a game
    // object there is nothing to measure, so an empty box at the origin is returned.
    if (Vezod::GameObject* gameObject = renderer->GetGameObjectPtr())
        value = CalculateWorldAABB(*gameObject);
    else
        value = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

ScriptingBool Renderer_Get_Custom_PropIsVisible(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return Bindings::ToScripting(renderer != nullptr && renderer->IsVisibleInScene());
}

// ---------------------------------------------------------------------------
// Renderer: shadows

int Renderer_Get_Custom_PropShadowCastingMode(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    // Returns the mode as a plain number. The older on/off property below reads and writes this
    // same value.
    return renderer != nullptr ? renderer->GetCastShadows() : 0;
}

void Renderer_Set_Custom_PropShadowCastingMode(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    // The mode is kept in one byte, so only the low eight bits of the number survive: 257 is
    // stored as 1.
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetCastShadows(static_cast<uint8_t>(value));
}

ScriptingBool Renderer_Get_Custom_PropCastShadows(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    // Each mode other than 0 counts as casting, so this flag tells less than the mode itself.
    return Bindings::ToScripting(renderer != nullptr && renderer->GetCastShadows() != 0);
}

void Renderer_Set_Custom_PropCastShadows(ReadOnlyScriptingObjectOfType<Object> self, ScriptingBool value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetCastShadows(value != 0 ? 1 : 0);
}

ScriptingBool Renderer_Get_Custom_PropReceiveShadows(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return Bindings::ToScripting(renderer != nullptr && renderer->GetReceiveShadows());
}

void Renderer_Set_Custom_PropReceiveShadows(ReadOnlyScriptingObjectOfType<Object> self, ScriptingBool value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetReceiveShadows(value != 0);
}

// ---------------------------------------------------------------------------
// Renderer: materials

MonoObject* Renderer_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return nullptr;
    // This read can change the renderer: it asks for the renderer's own copy of the material in
    // slot 0 and puts that copy into the slot. Code that only wants to look at the material should
    // use the shared one.
    return Scripting::ScriptingWrapperFor(renderer->GetAndAssignInstantiatedMaterial(0, false));
}

void Renderer_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return;
    // A renderer without slots gets one, so that slot 0 exists for the store below. The count is
    // otherwise left alone, and the materials in later slots are not touched.
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialReference(RendererArgumentInstanceID(value.GetScriptingObject())), 0);
}

namespace
{
// Up to this many slots, the shared materials getter resolves into a local array; a larger count
// goes to a heap vector.
const size_t kMaterialsOnStack = 32;

// The wrappers of the objects into a new array, a batch at a time through one
// barriered copy: a batch waits on this thread's stack, which the collector
// scans and pins, never in heap memory where a collection could move its
// objects behind it.
void StoreWrappers(MonoArray* array, Object* const* objects, size_t count)
{
    // Forty objects are handed over as batches of 16, 16 and 8.
    const size_t kBatch = 16;
    MonoObject* wrappers[kBatch];
    for (size_t first = 0; first < count; first += kBatch)
    {
        // The last batch may be short. Only the first size entries of wrappers are filled and
        // copied, so the uninitialized or stale rest is not read.
        const size_t size = std::min(kBatch, count - first);
        for (size_t i = 0; i < size; ++i)
            wrappers[i] = Scripting::ScriptingWrapperFor(objects[first + i]);
        // The destination is the address of element first, so the second batch starts at element
        // 16. The barrier tells the collector about the references now held by the array; a plain
        // memory copy would bypass it, and a generational collector could miss young wrappers
        // stored in an older array.
        mono_gc_wbarrier_arrayref_copy(mono_array_addr_with_size(array, static_cast<int>(sizeof(void*)), first), wrappers, static_cast<int>(size));
    }
}
}  // namespace

MonoArray* Renderer_Get_Custom_PropMaterials(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return nullptr;
    // The count is read once and sizes both the array and the loop, so every index written lies
    // inside the array.
    const int count = renderer->GetMaterialCount();
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(kMaterialClassID), static_cast<int>(sizeof(void*)), count);
    // Testing the array in the loop condition means a failed allocation makes no material copies:
    // the loop is skipped and null is returned.
    for (int i = 0; i < count && array != nullptr; ++i)
    {
        // As with the single material getter, each slot is switched to the renderer's own copy, so
        // one read of this property can instantiate as many materials as there are slots.
        Object* copy = renderer->GetAndAssignInstantiatedMaterial(i, false);
        // Each wrapper goes into the managed array as soon as it is made, so it does not have to
        // survive outside the array while the next copy is created.
        Scripting::SetScriptingArrayObjectElementImpl(array, i, Scripting::ScriptingWrapperFor(copy));
    }
    return array;
}

void Renderer_Set_Custom_PropMaterials(ReadOnlyScriptingObjectOfType<Object> self, MonoArray* value)
{
    // Assigning makes no copies. This setter and the shared one take the same path and store the
    // given materials by ID; the two properties differ only in their getters.
    SetRendererMaterials(self, value);
}

MonoArray* Renderer_Get_Custom_PropSharedMaterials(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return nullptr;
    // Each slot dereferenced as a material reference: an object of another
    // class in a slot reads as null, never as a mistyped element. A renderer's
    // few slots resolve into this frame's storage.
    const dynamic_array<MaterialReference>& slots = renderer->GetMaterialArray();
    const size_t count = slots.size();
    Object* onStack[kMaterialsOnStack];
    // The vector has size 0 when the slots fit on the stack, so a renderer with 3 slots uses
    // onStack, while one with 33 gets a vector of 33. The condition here must match the one that
    // picks the pointer on the next line.
    std::vector<Object*> onHeap(count > kMaterialsOnStack ? count : 0);
    Object** materials = count > kMaterialsOnStack ? onHeap.data() : onStack;
    // Slots with ID 0 become null without a lookup. Exactly count entries are written, which
    // matters because onStack starts out uninitialized.
    for (size_t i = 0; i < count; ++i)
        materials[i] = slots[i].GetInstanceID() != 0 ? slots[i].Resolve() : nullptr;
    // The managed array is created only after all slots are resolved, so its length and the
    // resolved list come from the same count.
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(kMaterialClassID), static_cast<int>(sizeof(void*)), count);
    if (array == nullptr)
        return nullptr;
    // Unlike the materials getter, this one leaves the renderer's slots as they are and only wraps
    // what they refer to.
    StoreWrappers(array, materials, count);
    return array;
}

void Renderer_Set_Custom_PropSharedMaterials(ReadOnlyScriptingObjectOfType<Object> self, MonoArray* value)
{
    SetRendererMaterials(self, value);
}

// ---------------------------------------------------------------------------
// Renderer: lightmaps

int Renderer_Get_Custom_PropLightmapIndex(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    // The fallback is -1 here and for the realtime index, not the 0 used by the other integer
    // getters, so a failed read does not look like index 0.
    return renderer != nullptr ? renderer->GetLightmapIndexInt(kStaticLightmap) : -1;
}

void Renderer_Set_Custom_PropLightmapIndex(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    // The last argument picks which of two separate indices is written. Setting the static one
    // leaves the realtime one alone.
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetLightmapIndexInt(value, kStaticLightmap);
}

int Renderer_Get_Custom_PropRealtimeLightmapIndex(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return renderer != nullptr ? renderer->GetLightmapIndexInt(kDynamicLightmap) : -1;
}

void Renderer_Set_Custom_PropRealtimeLightmapIndex(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetLightmapIndexInt(value, kDynamicLightmap);
}

void Renderer_CUSTOM_INTERNAL_get_lightmapScaleOffset(ReadOnlyScriptingObjectOfType<Object> self, Vector4f& value)
{
    if (Renderer* renderer = RendererReceiver(self))
        value = renderer->GetLightmapST(kStaticLightmap);
}

void Renderer_CUSTOM_INTERNAL_set_lightmapScaleOffset(ReadOnlyScriptingObjectOfType<Object> self, Vector4f& value)
{
    // The vector comes by reference but is only an input here; nothing is written back to the
    // caller.
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetLightmapST(value, kStaticLightmap);
}

void Renderer_CUSTOM_INTERNAL_get_realtimeLightmapScaleOffset(ReadOnlyScriptingObjectOfType<Object> self, Vector4f& value)
{
    // Reads the dynamic entry, which is kept apart from the static scale and offset just as the
    // two indices are.
    if (Renderer* renderer = RendererReceiver(self))
        value = renderer->GetLightmapST(kDynamicLightmap);
}

void Renderer_CUSTOM_INTERNAL_set_realtimeLightmapScaleOffset(ReadOnlyScriptingObjectOfType<Object> self, Vector4f& value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetLightmapST(value, kDynamicLightmap);
}

// ---------------------------------------------------------------------------
// Renderer: probes and property blocks

ScriptingBool Renderer_Get_Custom_PropUseLightProbes(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    // Only usage 1 reads as true. Should the renderer hold another nonzero usage, this getter
    // reports false, unlike the shadow flag, which accepts all nonzero modes.
    return Bindings::ToScripting(renderer != nullptr && renderer->GetLightProbeUsage() == 1);
}

void Renderer_Set_Custom_PropUseLightProbes(ReadOnlyScriptingObjectOfType<Object> self, ScriptingBool value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetLightProbeUsage(value != 0 ? 1 : 0);
}

MonoObject* Renderer_Get_Custom_PropProbeAnchor(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    // Scripts read null both when no anchor was set and when the anchor's transform has since been
    // destroyed.
    return renderer != nullptr ? RendererTransformWrapper(renderer->GetProbeAnchor()) : nullptr;
}

void Renderer_Set_Custom_PropProbeAnchor(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Transform> value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetProbeAnchor(PPtr<Transform>(RendererArgumentInstanceID(value.GetScriptingObject())));
}

int Renderer_Get_Custom_PropReflectionProbeUsage(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return renderer != nullptr ? renderer->GetReflectionProbeUsage() : 0;
}

void Renderer_Set_Custom_PropReflectionProbeUsage(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    // The number is stored without a check and is later cast to ReflectionProbeUsage when the
    // closest probes are searched.
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetReflectionProbeUsage(value);
}

void Renderer_CUSTOM_SetPropertyBlock(ReadOnlyScriptingObjectOfType<Object> self, ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return;
    SharedMaterialPropertyBlock* block = properties.GetPtr();
    // Passing null is the way for a script to remove the overrides, so it clears the block and
    // raises no exception.
    if (block == nullptr)
        renderer->ClearPropertyBlock();
    else
        renderer->SetPropertyBlock(*block);
}

void Renderer_CUSTOM_GetPropertyBlock(ReadOnlyScriptingObjectOfType<Object> self, ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> dest)
{
    SharedMaterialPropertyBlock* block = dest.GetPtr();
    // The destination is tested before the receiver, so with both null the script gets the message
    // about the block. The test also has to come before the call below, which dereferences the
    // pointer.
    if (block == nullptr)
    {
        Scripting::SetPendingNullException("dest property block is null");
        return;
    }
    if (Renderer* renderer = RendererReceiver(self))
        renderer->GetPropertyBlock(*block);
}

void Renderer_CUSTOM_GetClosestReflectionProbesInternal(ReadOnlyScriptingObjectOfType<Object> self, MonoObject* result)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return;
    // The order is the reverse of GetPropertyBlock: the receiver comes first, and a missing list
    // raises an argument-null exception that names the parameter, not a null-reference one.
    if (result == nullptr)
    {
        Scripting::SetPendingException(mono_get_exception_argument_null("result"));
        return;
    }
    // Serves as the search box if the renderer has no game object; it is the same empty box at the
    // origin that the bounds getter returns.
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (Vezod::GameObject* gameObject = renderer->GetGameObjectPtr())
        bounds = CalculateWorldAABB(*gameObject);
    // The stored reference is resolved to a pointer here. It is null when no anchor is set or the
    // anchor is gone, and it is passed on in that state.
    Transform* anchor = renderer->GetProbeAnchor();
    // The native results live in temporary memory that is released when the function ends, so they
    // have to be moved into the managed list before that.
    dynamic_array<ReflectionProbeBlendInfo> blends(kMemTempAlloc);
    GetReflectionProbes().GetClosestProbes(bounds, anchor, static_cast<ReflectionProbeUsage>(renderer->GetReflectionProbeUsage()), blends);
    Bindings::FillReflectionProbeBlendList(result, blends.data(), blends.size());
}

// ---------------------------------------------------------------------------
// Renderer: sorting

MonoString* Renderer_Get_Custom_PropSortingLayerName(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    if (renderer == nullptr)
        return nullptr;
    // The name is held in a local so that data and size describe the same string and stay valid
    // while the managed string is built. An explicit length is passed, so the end of the text does
    // not depend on a terminator.
    std::string name = renderer->GetSortingLayerName();
    return scripting_string_new(name.data(), static_cast<unsigned>(name.size()));
}

void Renderer_Set_Custom_PropSortingLayerName(ReadOnlyScriptingObjectOfType<Object> self, ICallString value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetSortingLayerName(value.AsUTF8());
}

int Renderer_Get_Custom_PropSortingLayerID(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return renderer != nullptr ? renderer->GetSortingLayerID() : 0;
}

void Renderer_Set_Custom_PropSortingLayerID(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetSortingLayerID(value);
}

int Renderer_Get_Custom_PropSortingOrder(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = RendererReceiver(self);
    return renderer != nullptr ? renderer->GetSortingOrder() : 0;
}

// For example, 40000 is kept as -25536 and so sorts before 0, while -1 passes through the mask as
// 65535 and comes back as -1.
void Renderer_Set_Custom_PropSortingOrder(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    // Sixteen bits are kept: the value wraps into -32768..32767.
    if (Renderer* renderer = RendererReceiver(self))
        renderer->SetSortingOrder(static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)));
}

// ---------------------------------------------------------------------------
// SkinnedMeshRenderer

MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(ReadOnlyScriptingObjectOfType<Object> self)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    if (skin == nullptr)
        return nullptr;
    // This is a reference to the renderer's own list, not a copy, so the list must not be changed
    // while the array is being filled from it.
    const dynamic_array<PPtr<Transform>>& bones = skin->GetBones();
    // The array has one element per bone, and a renderer without bones gives an empty array. Null
    // is returned only for a bad receiver or a failed allocation.
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(kTransformClassID), static_cast<int>(sizeof(void*)), bones.size());
    if (array != nullptr)
        Bindings::FillScriptingArrayFromVezodObjects(array, bones, 0);
    return array;
}

void SkinnedMeshRenderer_Set_Custom_PropBones(ReadOnlyScriptingObjectOfType<Object> self, MonoArray* value)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    if (skin == nullptr)
        return;
    size_t count = Bindings::ScriptingArrayLength(value);
    // The complete list is built on the side and handed over in one call, so the renderer does not
    // see a half-filled set of bones.
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    bones.resize_initialized(count);
    // Element i becomes bone i, and empty elements keep their place. Skinning refers to bones by
    // position, so leaving one out would shift all the bones after it.
    for (size_t i = 0; i < count; ++i)
        bones[i] = PPtr<Transform>(Scripting::GetInstanceIDFromScriptingWrapper(
            Scripting::GetScriptingArrayObjectElementNoRefImpl(value, static_cast<intptr_t>(i))));
    skin->SetBones(bones);
}

MonoObject* SkinnedMeshRenderer_Get_Custom_PropRootBone(ReadOnlyScriptingObjectOfType<Object> self)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    // Goes through the same helper as the probe anchor, so an unset root bone and a destroyed one
    // both read as null.
    return skin != nullptr ? RendererTransformWrapper(skin->GetRootBone()) : nullptr;
}

void SkinnedMeshRenderer_Set_Custom_PropRootBone(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Transform> value)
{
    if (SkinnedMeshRenderer* skin = SkinnedReceiver(self))
        skin->SetRootBone(PPtr<Transform>(RendererArgumentInstanceID(value.GetScriptingObject())));
}

int SkinnedMeshRenderer_Get_Custom_PropQuality(ReadOnlyScriptingObjectOfType<Object> self)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    // The quality passes through as a plain number in both directions, and its range is not
    // checked at this level.
    return skin != nullptr ? skin->GetQuality() : 0;
}

void SkinnedMeshRenderer_Set_Custom_PropQuality(ReadOnlyScriptingObjectOfType<Object> self, int value)
{
    if (SkinnedMeshRenderer* skin = SkinnedReceiver(self))
        skin->SetQuality(value);
}

MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<Object> self)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    return skin != nullptr ? Scripting::ScriptingWrapperFor(skin->GetMesh()) : nullptr;
}

void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Mesh> value)
{
    // The mesh is passed as a pointer, not as an instance ID like the bones and materials. A null
    // or destroyed mesh arrives as a null pointer.
    if (SkinnedMeshRenderer* skin = SkinnedReceiver(self))
        skin->SetMesh(value.GetPtr());
}

ScriptingBool SkinnedMeshRenderer_Get_Custom_PropUpdateWhenOffscreen(ReadOnlyScriptingObjectOfType<Object> self)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    return Bindings::ToScripting(skin != nullptr && skin->GetUpdateWhenOffscreen());
}

void SkinnedMeshRenderer_Set_Custom_PropUpdateWhenOffscreen(ReadOnlyScriptingObjectOfType<Object> self, ScriptingBool value)
{
    if (SkinnedMeshRenderer* skin = SkinnedReceiver(self))
        skin->SetUpdateWhenOffscreen(value != 0);
}

void SkinnedMeshRenderer_CUSTOM_INTERNAL_get_localBounds(ReadOnlyScriptingObjectOfType<Object> self, AABB& value)
{
    if (SkinnedMeshRenderer* skin = SkinnedReceiver(self))
        skin->GetSkinnedMeshLocalAABB(value);
}

void SkinnedMeshRenderer_CUSTOM_INTERNAL_set_localBounds(ReadOnlyScriptingObjectOfType<Object> self, AABB& value)
{
    if (SkinnedMeshRenderer* skin = SkinnedReceiver(self))
        skin->SetLocalAABB(value);
}

void SkinnedMeshRenderer_CUSTOM_BakeMesh(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Mesh> mesh)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    if (skin == nullptr)
        return;
    // The mesh is resolved only after the renderer is known to be valid, so a bad receiver is
    // reported first.
    Mesh* target = Bindings::Resolve(mesh);
    // BakeMesh takes the target by reference, so a null pointer has to be stopped here. The result
    // is written into the mesh the script supplied, and no new one is made.
    if (target != nullptr)
        skin->BakeMesh(*target);
}

float SkinnedMeshRenderer_CUSTOM_GetBlendShapeWeight(ReadOnlyScriptingObjectOfType<Object> self, int index)
{
    SkinnedMeshRenderer* skin = SkinnedReceiver(self);
    // The index goes to the renderer unchecked, so handling one outside the mesh's blend shapes is
    // left to it. The 0 here covers only a bad receiver.
    return skin != nullptr ? skin->GetBlendShapeWeight(index) : 0.0f;
}

void SkinnedMeshRenderer_CUSTOM_SetBlendShapeWeight(ReadOnlyScriptingObjectOfType<Object> self, int index, float value)
{
    // The weight is forwarded unchanged, with no clamping at this level.
    if (SkinnedMeshRenderer* skin = SkinnedReceiver(self))
        skin->SetBlendShapeWeight(index, value);
}
