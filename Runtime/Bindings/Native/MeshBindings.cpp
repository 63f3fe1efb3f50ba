// VezodEngine.Mesh (creation, vertex channels, indices, bounds, skin data,
// blend-shape names), VezodEngine.MeshFilter (its shared and private mesh),
// VezodEngine.Renderer (the shared material of its first slot) and
// VezodEngine.CombineInstance (the mesh of an element).
//
// Channel, index and recalculation calls first check that scripts may touch
// the mesh's data, after the receiver's null check; a refusal logs the call's
// message and leaves the mesh alone (getters answer an empty array). Counts
// and index ranges are validated by the mesh itself.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/MeshCombiner.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
// The pointer to member lets callers name the class they want, as in
// &CommonScriptingClasses::vector3, while the lookup itself waits until the call, when the
// scripting manager's table is read.
MonoClass* MeshCommonClass(MonoClass* CommonScriptingClasses::*member)
{
    return GetScriptingManager().GetCommonClasses().*member;
}

// Gives the address of element 0 with sizeof(T) as the stride. Nothing is copied, so writes
// through the pointer land in the managed array. T must have the size and layout of the array's
// elements, and the array must not be null; callers test the count or the pointer first.
template<class T>
T* MeshArrayData(MonoArray* array)
{
    return reinterpret_cast<T*>(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(T))));
}

// The count is in elements, not bytes, narrowed to the 32 bits that the mesh setters take.
uint32_t MeshArrayCount(MonoArray* array)
{
    return static_cast<uint32_t>(mono_array_length_safe(array));
}

// The receiver when scripts may touch its data; otherwise null, after the
// null-object exception or the refusal's message (formatted with the name).
Mesh* AccessibleMesh(const ReadOnlyScriptingObjectOfType<Mesh>& self, const char* refusal)
{
    // Resolve raises the exception for a null or destroyed receiver. A null result then skips the
    // access test and is returned as it is, so a caller sees one null for both failures and only
    // one of them is reported.
    Mesh* mesh = Bindings::Resolve(self);
    if (mesh != nullptr && !mesh->CanAccessFromScript())
    {
        // The refusal text is itself the format string, so each caller's message needs exactly one
        // %s for the mesh name.
        ErrorString(Format(refusal, mesh->GetName()).c_str());
        return nullptr;
    }
    return mesh;
}

// A List<T>'s item storage and count; null and 0 for a null list or anything
// that is not a list.
template<class T>
const T* ListItems(MonoObject* list, uint32_t& count, int* elementSize = nullptr)
{
    // Set before any return, so callers may pass an uninitialised count and still read 0 after a
    // failure.
    count = 0;
    if (list == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(list);
    // The list's private fields are found by reflection on its runtime class. An object without
    // both fields is taken not to be a list.
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(klass);
    // The backing array's length is the list's capacity, so the number of items in use has to come
    // from _size.
    MonoClassField* sizeField = mono_class_get_field_from_name(klass, "_size");
    if (itemsField == nullptr || sizeField == nullptr)
        return nullptr;
    // Both locals start as null and 0, the values that the test below turns into an empty result.
    MonoArray* items = nullptr;
    int32_t size = 0;
    mono_field_get_value(list, itemsField, &items);
    mono_field_get_value(list, sizeField, &size);
    // The count never exceeds the backing array, whatever the list's fields say.
    if (items == nullptr || size <= 0)
        return nullptr;
    // A size of 0 or less has already returned, so the cast to unsigned keeps the value. With 5
    // items in a backing array of 8 the count is 5; a size field of 10 over the same array would
    // be cut to 8.
    count = std::min(static_cast<uint32_t>(size), MeshArrayCount(items));
    // Taken from the array's own class and not from T, so a caller that reads the items as plain
    // floats can still learn how wide each one is. It is written only on this path, so the caller
    // has to give it a starting value.
    if (elementSize != nullptr)
        *elementSize = scripting_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(items)));
    return MeshArrayData<T>(items);
}

// A new array of the channel's element class: empty when the mesh lacks the
// channel, else one element per vertex filled by extract.
template<class T, class Extract>
MonoArray* ChannelArray(Mesh& mesh, ShaderChannel channel, MonoClass* elementClass, Extract extract)
{
    // A shader channel's value is its bit position in the available-channels mask.
    const bool present = (mesh.GetAvailableChannels() & (1u << channel)) != 0;
    // A channel flagged as present still counts as empty when the mesh holds no vertex data, so
    // extract never runs without a source.
    const uint32_t count = present && mesh.HasVertexData() ? mesh.GetVertexCount() : 0;
    // The element size passed here is sizeof(T), which must equal the size of elementClass,
    // because extract writes count items of T straight into this storage.
    MonoArray* array = scripting_array_new(elementClass, static_cast<int>(sizeof(T)), count);
    // A failed allocation skips the extraction and is returned as null.
    if (array != nullptr && count != 0)
        extract(MeshArrayData<T>(array));
    return array;
}

// Refused getters answer with this instead of null, so a script can read the length or loop over
// the result without a null test.
MonoArray* EmptyArray(MonoClass* elementClass, int elementSize)
{
    return scripting_array_new(elementClass, elementSize, 0);
}

// Mesh indices are unsigned 32-bit values while scripts see int. Both are 4 bytes, so the bits are
// copied unchanged and no element needs converting.
MonoArray* IndexArray(const MeshIndexList& indices)
{
    MonoArray* array = scripting_array_new(mono_get_int32_class(), 4, indices.size());
    if (array != nullptr && !indices.empty())
        std::memcpy(MeshArrayData<uint32_t>(array), indices.data(), indices.size() * sizeof(uint32_t));
    return array;
}

// The managed CombineInstance: the mesh's instance ID, the submesh and the
// column-major matrix, 72 bytes.
struct ScriptingCombineInstance
{
    // The mesh travels as an instance ID and not as a pointer, so it has to be looked up before
    // use; 0 stands for no mesh.
    int meshInstanceID;
    int subMeshIndex;
    // Elements are read in place from the managed array, so the order of these three fields is
    // part of the contract with the managed struct.
    Matrix4x4f transform;
};
// Two 4-byte ints and sixteen 4-byte floats make 8 + 64 = 72. With any other size, every element
// after the first would be read from the wrong offset.
static_assert(sizeof(ScriptingCombineInstance) == 72, "the managed CombineInstance is 72 bytes");

// The getter, array setter and list setter of one channel: the access check,
// then the mesh's own extraction or setter.
template<class T, class Extract>
MonoArray* GetChannel(const ReadOnlyScriptingObjectOfType<Mesh>& self, const char* refusal, ShaderChannel channel,
                      MonoClass* CommonScriptingClasses::*elementClass, Extract extract)
{
    // The class is fetched before the access check because the refusal path needs it too, for the
    // empty array.
    MonoClass* klass = MeshCommonClass(elementClass);
    Mesh* mesh = AccessibleMesh(self, refusal);
    if (mesh == nullptr)
        return EmptyArray(klass, sizeof(T));
    // ChannelArray passes only the output pointer to its callback, so this lambda supplies the
    // mesh that the channel's own extract function expects.
    return ChannelArray<T>(*mesh, channel, klass, [&](T* out) { extract(*mesh, out); });
}

// The callback gets the mesh, a pointer to the items and their count. A null pointer with count 0
// stands for an empty array, so the address of a first element that does not exist is never taken.
template<class T, class Set>
void SetChannelFromArray(const ReadOnlyScriptingObjectOfType<Mesh>& self, const char* refusal, MonoArray* value, Set set)
{
    if (Mesh* mesh = AccessibleMesh(self, refusal))
        set(*mesh, MeshArrayCount(value) != 0 ? MeshArrayData<T>(value) : static_cast<const T*>(nullptr), MeshArrayCount(value));
}

// T has to be the list's item type, since ListItems reinterprets the backing storage as T without
// comparing sizes here.
template<class T, class Set>
void SetChannelFromList(const ReadOnlyScriptingObjectOfType<Mesh>& self, const char* refusal, MonoObject* list, Set set)
{
    if (Mesh* mesh = AccessibleMesh(self, refusal))
    {
        uint32_t count;
        // A null or empty list arrives as null and 0 and the setter still runs, so the mesh is
        // told of an empty channel and the call is not ignored.
        const T* data = ListItems<T>(list, count);
        set(*mesh, data, count);
    }
}

// Indexed by UV set, so the index must be 0 to 3. The property wrappers below pass constants;
// SetUVInternal, whose index comes from the script, uses a message of its own.
const char* const kUvRefusals[4] = {"Not allowed to access uv on mesh '%s'", "Not allowed to access uv2 on mesh '%s'",
                                    "Not allowed to access uv3 on mesh '%s'", "Not allowed to access uv4 on mesh '%s'"};

// The set number does double duty, as the index into kUvRefusals and as the offset from
// kShaderChannelTexCoord0. The second use needs the four texture coordinate channels to have
// consecutive values: set 2 reads kShaderChannelTexCoord0 + 2.
MonoArray* GetUv(const ReadOnlyScriptingObjectOfType<Mesh>& self, int set)
{
    MonoClass* vector2 = MeshCommonClass(&CommonScriptingClasses::vector2);
    Mesh* mesh = AccessibleMesh(self, kUvRefusals[set]);
    if (mesh == nullptr)
        return EmptyArray(vector2, sizeof(Vector2f));
    // The mesh writes bare floats, so the 2 must agree with Vector2f. For 100 vertices the array
    // has 100 elements and receives 200 floats.
    return ChannelArray<Vector2f>(*mesh, static_cast<ShaderChannel>(kShaderChannelTexCoord0 + set), vector2,
                                  [&](Vector2f* out) { mesh->ExtractUvArray(set, reinterpret_cast<float*>(out), 2); });
}

// A null array and an empty one reach the mesh alike, as a null pointer with count 0.
void SetUv(const ReadOnlyScriptingObjectOfType<Mesh>& self, int set, MonoArray* value)
{
    if (Mesh* mesh = AccessibleMesh(self, kUvRefusals[set]))
        mesh->SetUv(set, value != nullptr && MeshArrayCount(value) != 0 ? MeshArrayData<Vector2f>(value) : nullptr, MeshArrayCount(value));
}
}  // namespace

// ---------------------------------------------------------------------------
// MeshFilter

MonoObject* MeshFilter_Get_Custom_PropMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self)
{
    MeshFilter* filter = Bindings::Resolve(self);
    return filter != nullptr ? Scripting::ScriptingWrapperFor(filter->GetInstantiatedMesh()) : nullptr;
}

// Only the receiver goes through Resolve. The value is read with GetPtr, which raises nothing, so
// assigning null is an ordinary call that hands the filter a null mesh.
void MeshFilter_Set_Custom_PropMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self, ReadOnlyScriptingObjectOfType<Mesh> value)
{
    if (MeshFilter* filter = Bindings::Resolve(self))
        filter->SetInstantiatedMesh(value.GetPtr());
}

MonoObject* MeshFilter_Get_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self)
{
    MeshFilter* filter = Bindings::Resolve(self);
    return filter != nullptr ? Scripting::ScriptingWrapperFor(static_cast<Mesh*>(filter->GetSharedMesh())) : nullptr;
}

void MeshFilter_Set_Custom_PropSharedMesh(ReadOnlyScriptingObjectOfType<MeshFilter> self, ReadOnlyScriptingObjectOfType<Mesh> value)
{
    // The shared mesh is stored as a reference built from the wrapper's instance ID, where the
    // setter above passes a resolved pointer.
    if (MeshFilter* filter = Bindings::Resolve(self))
        filter->SetSharedMesh(PPtr<Mesh>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())));
}

// The material the renderer draws its first slot with: the very object, so a
// script that changes it (or plays its movie) changes what is drawn.
namespace
{
// The handle is typed as Object, so the runtime class is tested before the downcast. An object
// that exists but is not a renderer gives null without a message.
Renderer* ResolveRenderer(const ReadOnlyScriptingObjectOfType<Object>& self)
{
    Object* object = Bindings::Resolve(self);
    return object != nullptr && object->IsDerivedFrom(kRendererClassID) ? static_cast<Renderer*>(object) : nullptr;
}
}

MonoObject* Renderer_Get_Custom_PropSharedMaterial(ReadOnlyScriptingObjectOfType<Object> self)
{
    Renderer* renderer = ResolveRenderer(self);
    // Slot 0 must exist before GetMaterial(0) may be asked for it. A renderer with no slots
    // answers null, just as one with an empty first slot does.
    if (renderer == nullptr || renderer->GetMaterialCount() == 0)
        return nullptr;
    Object* material = renderer->GetMaterial(0).Resolve();
    // The reference is resolved to a plain Object, so its class is tested as well; anything that
    // is not a material is reported as no material.
    if (material != nullptr && !material->IsDerivedFrom(kMaterialClassID))
        material = nullptr;
    return material != nullptr ? Scripting::ScriptingWrapperFor(material) : nullptr;
}

void Renderer_Set_Custom_PropSharedMaterial(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    Renderer* renderer = ResolveRenderer(self);
    if (renderer == nullptr)
        return;
    // A renderer without slots gets one first, because the assignment below writes to slot 0.
    // Where slots exist, their number stays the same and only the first one changes.
    if (renderer->GetMaterialCount() == 0)
        renderer->SetMaterialCount(1);
    // Like the filter's shared mesh, the material is passed as an instance ID and is not resolved
    // here.
    renderer->SetMaterial(MaterialReference(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())), 0);
}

// ---------------------------------------------------------------------------
// CombineInstance

MonoObject* CombineInstance_CUSTOM_InternalGetMesh(int instanceID)
{
    // ID 0 means that the element has no mesh, so the lookup is skipped. CombineMeshes below
    // treats 0 the same way.
    if (instanceID == 0)
        return nullptr;
    // The cast runs the PPtr's conversion, which turns the instance ID into a Mesh pointer.
    return Scripting::ScriptingWrapperFor(static_cast<Mesh*>(PPtr<Mesh>(instanceID)));
}

// ---------------------------------------------------------------------------
// Mesh: object management

void Mesh_CUSTOM_Internal_Create(ScriptingObjectOfType<Mesh> mono)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // When no object could be made, the managed wrapper stays unconnected.
    if (mesh == nullptr)
        return;
    mesh->Reset();
    // The wrapper is connected after Reset has set the mesh up and before AwakeFromLoad, so the
    // mesh already has its managed half when it wakes. Keep the three calls in this order.
    Scripting::ConnectScriptingWrapperToObject(mono.GetScriptingObject(), mesh);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Mesh_CUSTOM_Clear(ReadOnlyScriptingObjectOfType<Mesh> self, ScriptingBool keepVertexLayout)
{
    // Clearing depends only on the receiver being alive; CanAccessFromScript is not asked.
    if (Mesh* mesh = Bindings::Resolve(self))
        mesh->Clear(keepVertexLayout != 0);
}

ScriptingBool Mesh_Get_Custom_PropIsReadable(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = Bindings::Resolve(self);
    // The answer for a null or destroyed mesh is false, on top of the exception that Resolve
    // raises.
    return Bindings::ToScripting(mesh != nullptr && mesh->GetIsReadable());
}

ScriptingBool Mesh_Get_Custom_PropCanAccess(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = Bindings::Resolve(self);
    return Bindings::ToScripting(mesh != nullptr && mesh->CanAccessFromScript());
}

void Mesh_CUSTOM_INTERNAL_get_bounds(ReadOnlyScriptingObjectOfType<Mesh> self, AABB& value)
{
    // On a null receiver the caller's box is left as it was, so the output holds whatever the
    // caller put there.
    if (Mesh* mesh = Bindings::Resolve(self))
        value = mesh->GetBounds();
}

void Mesh_CUSTOM_INTERNAL_set_bounds(ReadOnlyScriptingObjectOfType<Mesh> self, AABB& value)
{
    if (Mesh* mesh = Bindings::Resolve(self))
        mesh->SetBounds(value);
}

int Mesh_Get_Custom_PropVertexCount(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = Bindings::Resolve(self);
    return mesh != nullptr ? static_cast<int>(mesh->GetVertexCount()) : 0;
}

int Mesh_Get_Custom_PropSubMeshCount(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = Bindings::Resolve(self);
    return mesh != nullptr ? mesh->GetSubMeshCount() : 0;
}

void Mesh_Set_Custom_PropSubMeshCount(ReadOnlyScriptingObjectOfType<Mesh> self, int value)
{
    // Checked before the receiver, so a destroyed mesh only logs.
    if (value < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    // Negative values have returned above, so the cast keeps the number; -1 would otherwise turn
    // into 4294967295 submeshes.
    if (Mesh* mesh = Bindings::Resolve(self))
        mesh->SetSubMeshCount(static_cast<uint32_t>(value), true);
}

void Mesh_CUSTOM_Optimize(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    // The mesh is not changed. Resolving the receiver is still worth the call, since it raises the
    // exception for a null or destroyed mesh.
    Bindings::Resolve(self);
}

// ---------------------------------------------------------------------------
// Mesh: vertex channels

MonoArray* Mesh_Get_Custom_PropVertices(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    // The mesh writes straight into the new managed array, so Vector3f must match the managed
    // Vector3 in size and layout.
    return GetChannel<Vector3f>(self, "Not allowed to access vertices on mesh '%s'", kShaderChannelVertex, &CommonScriptingClasses::vector3,
                           [](Mesh& mesh, Vector3f* out) { mesh.ExtractVertexArray(out); });
}

void Mesh_Set_Custom_PropVertices(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    // The array and list forms end in the same Mesh::SetVertices call and differ only in how the
    // pointer and the count are found. The other channels follow this pattern.
    SetChannelFromArray<Vector3f>(self, "Not allowed to access vertices on mesh '%s'", value, [](Mesh& mesh, const Vector3f* data, uint32_t count) { mesh.SetVertices(data, count); });
}

void Mesh_CUSTOM_SetVerticesInternal(ReadOnlyScriptingObjectOfType<Mesh> self, MonoObject* list)
{
    SetChannelFromList<Vector3f>(self, "Not allowed to access vertices on mesh '%s'", list, [](Mesh& mesh, const Vector3f* data, uint32_t count) { mesh.SetVertices(data, count); });
}

MonoArray* Mesh_Get_Custom_PropNormals(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    // A mesh without normals gives an empty array and not one filled with zeros, so a script can
    // tell the two apart by the length.
    return GetChannel<Vector3f>(self, "Not allowed to access normals on mesh '%s'", kShaderChannelNormal, &CommonScriptingClasses::vector3,
                           [](Mesh& mesh, Vector3f* out) { mesh.ExtractNormalArray(out); });
}

void Mesh_Set_Custom_PropNormals(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    SetChannelFromArray<Vector3f>(self, "Not allowed to access normals on mesh '%s'", value, [](Mesh& mesh, const Vector3f* data, uint32_t count) { mesh.SetNormals(data, count); });
}

void Mesh_CUSTOM_SetNormalsInternal(ReadOnlyScriptingObjectOfType<Mesh> self, MonoObject* list)
{
    SetChannelFromList<Vector3f>(self, "Not allowed to access normals on mesh '%s'", list, [](Mesh& mesh, const Vector3f* data, uint32_t count) { mesh.SetNormals(data, count); });
}

MonoArray* Mesh_Get_Custom_PropTangents(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    // Tangents have four components, so both setters below must also use Vector4f, or the stride
    // would be wrong.
    return GetChannel<Vector4f>(self, "Not allowed to access tangents on mesh '%s'", kShaderChannelTangent, &CommonScriptingClasses::vector4,
                           [](Mesh& mesh, Vector4f* out) { mesh.ExtractTangentArray(out); });
}

void Mesh_Set_Custom_PropTangents(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    SetChannelFromArray<Vector4f>(self, "Not allowed to access tangents on mesh '%s'", value, [](Mesh& mesh, const Vector4f* data, uint32_t count) { mesh.SetTangents(data, count); });
}

void Mesh_CUSTOM_SetTangentsInternal(ReadOnlyScriptingObjectOfType<Mesh> self, MonoObject* list)
{
    SetChannelFromList<Vector4f>(self, "Not allowed to access tangents on mesh '%s'", list, [](Mesh& mesh, const Vector4f* data, uint32_t count) { mesh.SetTangents(data, count); });
}

// The property names count from 1 and the sets from 0: uv is set 0, uv2 is set 1 and uv4 is set 3.
// The constants keep GetUv and SetUv inside the table of four messages.
MonoArray* Mesh_Get_Custom_PropUv(ReadOnlyScriptingObjectOfType<Mesh> self) { return GetUv(self, 0); }
void Mesh_Set_Custom_PropUv(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value) { SetUv(self, 0, value); }
MonoArray* Mesh_Get_Custom_PropUv2(ReadOnlyScriptingObjectOfType<Mesh> self) { return GetUv(self, 1); }
void Mesh_Set_Custom_PropUv2(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value) { SetUv(self, 1, value); }
MonoArray* Mesh_Get_Custom_PropUv3(ReadOnlyScriptingObjectOfType<Mesh> self) { return GetUv(self, 2); }
void Mesh_Set_Custom_PropUv3(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value) { SetUv(self, 2, value); }
MonoArray* Mesh_Get_Custom_PropUv4(ReadOnlyScriptingObjectOfType<Mesh> self) { return GetUv(self, 3); }
void Mesh_Set_Custom_PropUv4(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value) { SetUv(self, 3, value); }

// Handles any UV set and width through one entry point. Both uvIndex and dim come from the caller;
// dim is checked here against the list's real items, while uvIndex is handed to the mesh
// unchanged.
void Mesh_CUSTOM_SetUVInternal(ReadOnlyScriptingObjectOfType<Mesh> self, MonoObject* uvs, int uvIndex, int dim)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access uvs on mesh '%s'");
    if (mesh == nullptr)
        return;
    if (uvs == nullptr)
    {
        // A null list goes in as an empty set of Vector2, so dim plays no part. The cast picks the
        // Vector2f overload, which a bare nullptr would not name.
        mesh->SetUv(uvIndex, static_cast<const Vector2f*>(nullptr), 0);
        return;
    }
    // The list holds Vector2, Vector3 or Vector4 items: dim floats each.
    // The items must be vectors of dim floats, or the mesh would read past them.
    uint32_t count;
    // Stays 0 when ListItems returns early, which is why the size test below also asks for data.
    int elementSize = 0;
    // Reading the items as float fixes only the pointer type. The count is still in whole vectors,
    // because it comes from the list's size and the array's length.
    const float* data = ListItems<float>(uvs, count, &elementSize);
    // A list of 100 Vector3 items has an element size of 12, so dim 3 passes with 3 * 4 = 12,
    // while dim 2 gives 8 and is refused. An empty list has null data, skips the test and reaches
    // the mesh with count 0.
    if (data != nullptr && elementSize != dim * static_cast<int>(sizeof(float)))
    {
        ErrorString(Format("SetUVs: the list's items are not vectors of %d components", dim).c_str());
        return;
    }
    mesh->SetUv(uvIndex, data, dim, count);
}

MonoArray* Mesh_Get_Custom_PropColors(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    // This property and colors32 read the same vertex channel. The type of the output pointer
    // selects the ExtractColorArray overload, and with it the format the script receives.
    return GetChannel<ColorRGBAf>(self, "Not allowed to access colors on mesh '%s'", kShaderChannelColor, &CommonScriptingClasses::color,
                           [](Mesh& mesh, ColorRGBAf* out) { mesh.ExtractColorArray(out); });
}

void Mesh_Set_Custom_PropColors(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    SetChannelFromArray<ColorRGBAf>(self, "Not allowed to access colors on mesh '%s'", value, [](Mesh& mesh, const ColorRGBAf* data, uint32_t count) { mesh.SetColors(data, count); });
}

void Mesh_CUSTOM_SetColorsInternal(ReadOnlyScriptingObjectOfType<Mesh> self, MonoObject* list)
{
    SetChannelFromList<ColorRGBAf>(self, "Not allowed to access colors on mesh '%s'", list, [](Mesh& mesh, const ColorRGBAf* data, uint32_t count) { mesh.SetColors(data, count); });
}

MonoArray* Mesh_Get_Custom_PropColors32(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    return GetChannel<ColorRGBA32>(self, "Not allowed to access colors on mesh '%s'", kShaderChannelColor, &CommonScriptingClasses::color32,
                           [](Mesh& mesh, ColorRGBA32* out) { mesh.ExtractColorArray(out); });
}

void Mesh_Set_Custom_PropColors32(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    // The element type again selects the overload, here SetColors for ColorRGBA32, so the data
    // needs no conversion in this layer.
    SetChannelFromArray<ColorRGBA32>(self, "Not allowed to access colors on mesh '%s'", value, [](Mesh& mesh, const ColorRGBA32* data, uint32_t count) { mesh.SetColors(data, count); });
}

void Mesh_CUSTOM_SetColors32Internal(ReadOnlyScriptingObjectOfType<Mesh> self, MonoObject* list)
{
    SetChannelFromList<ColorRGBA32>(self, "Not allowed to access colors on mesh '%s'", list, [](Mesh& mesh, const ColorRGBA32* data, uint32_t count) { mesh.SetColors(data, count); });
}

void Mesh_CUSTOM_RecalculateBounds(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call RecalculateBounds() on mesh '%s'"))
        mesh->RecalculateBounds();
}

void Mesh_CUSTOM_RecalculateNormals(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call RecalculateNormals() on mesh '%s'"))
        mesh->RecalculateNormals();
}

// ---------------------------------------------------------------------------
// Mesh: indices

MonoArray* Mesh_Get_Custom_PropTriangles(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access triangles on mesh '%s'");
    if (mesh == nullptr)
        return EmptyArray(mono_get_int32_class(), 4);
    // The number of indices is known only once the mesh has filled this native list, so the
    // managed array is made afterwards, at the exact length.
    MeshIndexList triangles;
    mesh->GetTriangles(triangles);
    return IndexArray(triangles);
}

void Mesh_Set_Custom_PropTriangles(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to access triangles on mesh '%s'");
    if (mesh == nullptr)
        return;
    // Assigning all triangles makes the mesh a single submesh: one that had 3 comes out with 1.
    // This must come first, so that submesh 0 exists when the indices are written to it. It
    // happens for a null or empty array too.
    mesh->SetSubMeshCount(1, true);
    // The script's ints are read in place as unsigned, so -1 arrives as 4294967295 and is left to
    // the mesh's own range check.
    mesh->SetIndices(MeshArrayCount(value) != 0 ? MeshArrayData<uint32_t>(value) : static_cast<const uint32_t*>(nullptr), MeshArrayCount(value), 0,
                     kPrimitiveTriangles);
}

MonoArray* Mesh_CUSTOM_GetTriangles(ReadOnlyScriptingObjectOfType<Mesh> self, int submesh)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to call GetTriangles() on mesh '%s'");
    if (mesh == nullptr)
        return EmptyArray(mono_get_int32_class(), 4);
    MeshIndexList triangles;
    // This overload reads one submesh, where the triangles property above names none. The submesh
    // number is passed on unchecked.
    mesh->GetTriangles(triangles, submesh);
    return IndexArray(triangles);
}

void Mesh_CUSTOM_SetTriangles(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* triangles, int submesh)
{
    // In contrast to the triangles property, the submesh count is left alone and only the given
    // submesh is written.
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call SetTriangles() on mesh '%s'"))
        mesh->SetIndices(MeshArrayCount(triangles) != 0 ? MeshArrayData<uint32_t>(triangles) : static_cast<const uint32_t*>(nullptr),
                         MeshArrayCount(triangles), submesh, kPrimitiveTriangles);
}

void Mesh_CUSTOM_SetTrianglesInternal(ReadOnlyScriptingObjectOfType<Mesh> self, MonoObject* triangles, int submesh)
{
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call SetTriangles() on mesh '%s'"))
    {
        uint32_t count;
        // The list's int items are read as unsigned, with the same bits as in the array form. A
        // null list sets the submesh's indices from null and 0.
        const uint32_t* data = ListItems<uint32_t>(triangles, count);
        mesh->SetIndices(data, count, submesh, kPrimitiveTriangles);
    }
}

MonoArray* Mesh_CUSTOM_GetIndices(ReadOnlyScriptingObjectOfType<Mesh> self, int submesh)
{
    Mesh* mesh = AccessibleMesh(self, "Not allowed to call GetIndices() on mesh '%s'");
    if (mesh == nullptr)
        return EmptyArray(mono_get_int32_class(), 4);
    MeshIndexList indices;
    mesh->GetIndices(indices, submesh);
    return IndexArray(indices);
}

void Mesh_CUSTOM_SetIndices(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* indices, int topology, int submesh)
{
    // The script's topology number is used directly as a GfxPrimitiveType, so the managed enum has
    // to use the same values. GetTopology returns them by the reverse cast.
    if (Mesh* mesh = AccessibleMesh(self, "Not allowed to call SetIndices() on mesh '%s'"))
        mesh->SetIndices(MeshArrayCount(indices) != 0 ? MeshArrayData<uint32_t>(indices) : static_cast<const uint32_t*>(nullptr), MeshArrayCount(indices),
                         submesh, static_cast<GfxPrimitiveType>(topology));
}

int Mesh_CUSTOM_GetTopology(ReadOnlyScriptingObjectOfType<Mesh> self, int submesh)
{
    // Only the submesh record is read here, not the index data, and access is not checked.
    Mesh* mesh = Bindings::Resolve(self);
    if (mesh == nullptr)
        return 0;
    // The range is tested here because the submesh is then fetched by index: with 2 submeshes, 0
    // and 1 pass. The sign test covers negative numbers, and every failure returns 0.
    if (submesh < 0 || submesh >= mesh->GetSubMeshCount())
    {
        ErrorString("Failed getting topology. Submesh index is out of bounds.");
        return 0;
    }
    return static_cast<int>(mesh->GetSubMesh(submesh).topology);
}

// ---------------------------------------------------------------------------
// Mesh: skin data and blend shapes (no access rule)

MonoArray* Mesh_Get_Custom_PropBoneWeights(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    MonoClass* boneWeight = MeshCommonClass(&CommonScriptingClasses::boneWeight);
    Mesh* mesh = Bindings::Resolve(self);
    // A mesh without weights takes the same way out as a null one, so an unskinned mesh gives an
    // empty array.
    if (mesh == nullptr || mesh->GetBoneWeights().empty())
        return EmptyArray(boneWeight, sizeof(BoneInfluence));
    const dynamic_array<BoneInfluence>& weights = mesh->GetBoneWeights();
    // The smaller of the two counts keeps the copy inside the stored weights and the result no
    // longer than the vertex list. With 100 vertices and 80 weights, 80 are returned.
    const uint32_t count = std::min<uint32_t>(mesh->GetVertexCount(), static_cast<uint32_t>(weights.size()));
    MonoArray* array = scripting_array_new(boneWeight, sizeof(BoneInfluence), count);
    // Copied as raw bytes, so BoneInfluence must have the layout of the managed bone weight
    // element by element.
    if (array != nullptr && count != 0)
        std::memcpy(MeshArrayData<BoneInfluence>(array), weights.data(), count * sizeof(BoneInfluence));
    return array;
}

void Mesh_Set_Custom_PropBoneWeights(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    if (Mesh* mesh = Bindings::Resolve(self))
        mesh->SetBoneWeights(MeshArrayCount(value) != 0 ? MeshArrayData<BoneInfluence>(value) : nullptr, MeshArrayCount(value));
}

MonoArray* Mesh_Get_Custom_PropBindposes(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    MonoClass* matrix = MeshCommonClass(&CommonScriptingClasses::matrix4x4);
    Mesh* mesh = Bindings::Resolve(self);
    // A null mesh is folded into count 0. The copy below uses the mesh pointer only when count is
    // not 0, so this line is what keeps a null from being dereferenced there.
    const uint32_t count = mesh != nullptr ? static_cast<uint32_t>(mesh->GetBindposes().size()) : 0;
    MonoArray* array = scripting_array_new(matrix, sizeof(Matrix4x4f), count);
    if (array != nullptr && count != 0)
        std::memcpy(MeshArrayData<Matrix4x4f>(array), mesh->GetBindposes().data(), count * sizeof(Matrix4x4f));
    return array;
}

void Mesh_Set_Custom_PropBindposes(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* value)
{
    // The count is in matrices, not floats. A null or empty array passes null and 0, as for the
    // bone weights.
    if (Mesh* mesh = Bindings::Resolve(self))
        mesh->SetBindposes(MeshArrayCount(value) != 0 ? MeshArrayData<Matrix4x4f>(value) : nullptr, MeshArrayCount(value));
}

void Mesh_CUSTOM_MarkDynamic(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = Bindings::Resolve(self);
    // A refusal is silent here and in UploadMeshData: the access test is made directly and not
    // through AccessibleMesh, so no message is logged.
    if (mesh != nullptr && mesh->CanAccessFromScript())
        mesh->MarkDynamic();
}

void Mesh_CUSTOM_UploadMeshData(ReadOnlyScriptingObjectOfType<Mesh> self, ScriptingBool markNoLongerReadable)
{
    Mesh* mesh = Bindings::Resolve(self);
    if (mesh != nullptr && mesh->CanAccessFromScript())
        mesh->UploadMeshData(markNoLongerReadable != 0);
}

int Mesh_Get_Custom_PropBlendShapeCount(ReadOnlyScriptingObjectOfType<Mesh> self)
{
    Mesh* mesh = Bindings::Resolve(self);
    // One channel is one blend shape, so valid indices for GetBlendShapeName run from 0 to this
    // count minus 1.
    return mesh != nullptr ? static_cast<int>(mesh->GetBlendShapeData().channels.size()) : 0;
}

MonoString* Mesh_CUSTOM_GetBlendShapeName(ReadOnlyScriptingObjectOfType<Mesh> self, int index)
{
    // The index is checked first: a bad one raises even for a destroyed mesh.
    Mesh* mesh = self.GetPtr();
    // With 3 channels, 0 to 2 pass. The sign is tested first, so the cast to size_t sees no
    // negative number. With a null mesh there is no count to compare against, and only a negative
    // index is rejected.
    if (index < 0 || (mesh != nullptr && static_cast<size_t>(index) >= mesh->GetBlendShapeData().channels.size()))
    {
        // The exception is left pending and does not unwind native code, so the function still has
        // to return by itself.
        Scripting::SetPendingArgumentException("Blend shape data index out of range.");
        return nullptr;
    }
    // GetPtr above raised nothing for a dead mesh. Resolving again raises the null exception, now
    // that the index has passed.
    mesh = Bindings::Resolve(self);
    if (mesh == nullptr)
        return nullptr;
    return MonoStringNew(GetChannelName(mesh->GetBlendShapeData(), index));
}

int Mesh_CUSTOM_GetBlendShapeIndex(ReadOnlyScriptingObjectOfType<Mesh> self, ICallString blendShapeName)
{
    Mesh* mesh = Bindings::Resolve(self);
    if (mesh == nullptr)
        return -1;
    // The converted name lasts until the end of this statement, which covers the lookup; a pointer
    // kept beyond it would dangle.
    return GetChannelIndex(mesh->GetBlendShapeData(), blendShapeName.AsUTF8().c_str());
}

// ---------------------------------------------------------------------------
// Mesh: combining

void Mesh_CUSTOM_CombineMeshes(ReadOnlyScriptingObjectOfType<Mesh> self, MonoArray* combine, ScriptingBool mergeSubMeshes, ScriptingBool useMatrices)
{
    // The list is built before the receiver is resolved; both lightmap
    // scale-offsets stay (1, 1, 0, 0) and every other field zero.
    const uint32_t count = MeshArrayCount(combine);
    // The storage is released when the function ends, on the early return for a null receiver as
    // well.
    dynamic_array<CombineInstance> instances(count, CombineInstance(), kMemTempAlloc);
    // For a null or empty array this stays null, and the loop below does not run.
    const ScriptingCombineInstance* elements = count != 0 ? MeshArrayData<ScriptingCombineInstance>(combine) : nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        // An element without a mesh keeps its place with a null pointer and is not dropped, so
        // CombineMeshes receives as many instances as the script passed.
        instances[i].mesh = elements[i].meshInstanceID != 0 ? static_cast<Mesh*>(PPtr<Mesh>(elements[i].meshInstanceID)) : nullptr;
        instances[i].subMeshIndex = elements[i].subMeshIndex;
        instances[i].transform = elements[i].transform;
    }
    Mesh* mesh = Bindings::Resolve(self);
    if (mesh == nullptr)
        return;
    // The receiver is the destination and goes in by reference, hence the null test just before.
    // The instances pass as a pointer and count, and may be empty.
    CombineMeshes(instances.data(), instances.size(), *mesh, mergeSubMeshes != 0, useMatrices != 0);
}
