// The natives of the terrain data's internal calls that are built: the
// heightmap's size, heights and normals, the tree instances, the details and
// the splat maps with their prototypes. Each resolves its terrain data (a null
// or destroyed one raises the empty null-reference exception and returns a
// neutral value) and forwards to the heightmap or one of the databases. Regions are checked against the heightmap in
// 64-bit arithmetic (details against the detail resolution, alphas against
// the alphamaps) and arrays against the region before anything is read or
// written: a script's region never reaches the storage unchecked.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/Terrain/Generated/ExportTerrainDataBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Terrain/TerrainData.h"

using Bindings::Resolve;

namespace
{
// Shared by the sign check and the fit check, so a script sees the same message whichever of them
// refuses its region.
const char* const kHeightsOutOfBounds = "Trying to access out-of-bounds terrain height information.";

// The sign checks of a region, made before its terrain data is looked at.
bool RegionSignsHold(long long xBase, long long yBase, long long width, long long height)
{
    // The int arguments are widened by the parameter types before they are added, so a sum cannot
    // wrap: a base of 2147483647 with a width of 1 gives 2147483648, still positive, and is left
    // for RegionFits to refuse.
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && xBase + width >= 0 && yBase + height >= 0;
}

// Relies on RegionSignsHold having passed. Alone it would accept a base of -5 with a width of 10,
// because the sum 5 is inside the map. An empty region that starts exactly at the far edge fits.
bool RegionFits(const Heightmap& heightmap, long long xBase, long long yBase, long long width, long long height)
{
    return xBase + width <= heightmap.GetWidth() && yBase + height <= heightmap.GetHeight();
}

// A heights region: out-of-bounds raises the heights exception; a missing
// array or one shorter than the region raises too. The region's floats, or null.
float* HeightsRegion(TerrainData& data, int xBase, int yBase, int width, int height, MonoObject* heights)
{
    // The order matters: the sign check runs first and cuts the test short, so RegionFits only
    // sees non-negative values.
    if (!RegionSignsHold(xBase, yBase, width, height) || !RegionFits(data.GetHeightmap(), xBase, yBase, width, height))
    {
        // The exception is only made pending and native code keeps running, so the return after it
        // is what stops the region from being used.
        Scripting::SetPendingArgumentException("%s", kHeightsOutOfBounds);
        return nullptr;
    }
    // The managed parameter arrives as a plain object, since the array has two dimensions; the
    // cast gives access to the runtime's array functions.
    MonoArray* array = reinterpret_cast<MonoArray*>(heights);
    if (array == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return nullptr;
    }
    // For an array of several dimensions the runtime's length is the count of all its elements, so
    // it is compared with the whole region: 33 x 33 samples need 1089 floats. The product is taken
    // in 64 bits. A longer array is accepted and its tail is not needed.
    if ((long long)mono_array_length_safe(array) < (long long)width * (long long)height)
    {
        Scripting::SetPendingArgumentException("The heights array is smaller than the region of %d x %d samples.", width, height);
        return nullptr;
    }
    // Points straight into the managed array's storage; nothing is copied, so the pointer is for
    // immediate use and must not be kept or freed.
    return reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0));
}

MonoClass* TreeInstanceClass()
{
    // Looked up by name on each call; the caller treats null as a reason to return without a
    // result.
    return RequireVezodEngineType("TreeInstance");
}

bool TreeIndexHolds(const TreeDatabase& trees, int index)
{
    // Valid indices run from 0 to size - 1, so with three trees index 3 is refused and with none
    // every index is. The exception is raised here, which lets callers simply return on false.
    if (index >= 0 && size_t(index) < trees.GetInstances().size())
        return true;
    Scripting::SetPendingOutOfRangeException("index");
    return false;
}
}  // namespace

// Gives a newly constructed managed TerrainData its native object. The wrapper has none yet, so it
// is taken as a scripting object and not passed through Resolve.
void TerrainData_CUSTOM_Internal_Create(ScriptingObjectOfType<TerrainData> data)
{
    TerrainData* made = static_cast<TerrainData*>(Object::Produce(kTerrainDataClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (made == nullptr)
        return;
    // The order is that of building an object from code: default values first, then the
    // heightmap's size, then the link to the wrapper, and the awake step last. Awaking sooner
    // would prepare the parts from values that the earlier steps still change.
    made->Reset();
    made->GetHeightmap().SetResolution(0);
    // Connected before the awake call, so that the managed object already leads to its native one
    // while that work runs.
    Scripting::ConnectScriptingWrapperToObject(data.GetScriptingObject(), made);
    made->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

ScriptingBool TerrainData_CUSTOM_HasUser(ReadOnlyScriptingObjectOfType<TerrainData> self, ReadOnlyScriptingObjectOfType<Vezod::GameObject> user)
{
    TerrainData* data = Resolve(self);
    // The conditional binds last: both tests must hold to give 1. A null user is not an error and
    // asks whether ID 0 is in the list.
    return data != nullptr && data->HasUser(user.GetPtr()) ? 1 : 0;
}

// Only the terrain data is resolved. A null user is passed on as null; TerrainData files it under
// ID 0, and it never receives a message.
void TerrainData_CUSTOM_AddUser(ReadOnlyScriptingObjectOfType<TerrainData> self, ReadOnlyScriptingObjectOfType<Vezod::GameObject> user)
{
    if (TerrainData* data = Resolve(self))
        data->AddUser(user.GetPtr());
}

void TerrainData_CUSTOM_RemoveUser(ReadOnlyScriptingObjectOfType<TerrainData> self, ReadOnlyScriptingObjectOfType<Vezod::GameObject> user)
{
    if (TerrainData* data = Resolve(self))
        data->RemoveUser(user.GetPtr());
}

int TerrainData_Get_Custom_PropHeightmapWidth(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetHeightmap().GetWidth() : 0;
}

int TerrainData_Get_Custom_PropHeightmapHeight(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetHeightmap().GetHeight() : 0;
}

int TerrainData_Get_Custom_PropHeightmapResolution(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    // The resolution is reported as the heightmap's width, so this property and the width property
    // always agree.
    return data != nullptr ? data->GetHeightmap().GetWidth() : 0;
}

void TerrainData_Set_Custom_PropHeightmapResolution(ReadOnlyScriptingObjectOfType<TerrainData> self, int value)
{
    if (TerrainData* data = Resolve(self))
        data->GetHeightmap().SetResolution(value);
}

void TerrainData_CUSTOM_INTERNAL_get_heightmapScale(ReadOnlyScriptingObjectOfType<TerrainData> self, Vector3f& value)
{
    TerrainData* data = Resolve(self);
    value = data != nullptr ? data->GetHeightmap().GetScale() : Vector3f(0, 0, 0);
}

void TerrainData_CUSTOM_INTERNAL_get_size(ReadOnlyScriptingObjectOfType<TerrainData> self, Vector3f& value)
{
    TerrainData* data = Resolve(self);
    value = data != nullptr ? data->GetHeightmap().GetSize() : Vector3f(0, 0, 0);
}

void TerrainData_CUSTOM_INTERNAL_set_size(ReadOnlyScriptingObjectOfType<TerrainData> self, Vector3f& value)
{
    if (TerrainData* data = Resolve(self))
        data->GetHeightmap().SetSize(value);
}

float TerrainData_Get_Custom_PropThickness(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetHeightmap().GetThickness() : 0.0f;
}

void TerrainData_Set_Custom_PropThickness(ReadOnlyScriptingObjectOfType<TerrainData> self, float value)
{
    if (TerrainData* data = Resolve(self))
        data->GetHeightmap().SetThickness(value);
}

float TerrainData_CUSTOM_GetHeight(ReadOnlyScriptingObjectOfType<TerrainData> self, int x, int y)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetHeightmap().GetHeight(x, y) : 0.0f;
}

float TerrainData_CUSTOM_GetInterpolatedHeight(ReadOnlyScriptingObjectOfType<TerrainData> self, float x, float y)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetHeightmap().GetInterpolatedHeight(x, y) : 0.0f;
}

// Returns a new array holding a copy of the region, so later changes to the array do not touch the
// terrain until it is set again.
MonoObject* TerrainData_CUSTOM_GetHeights(ReadOnlyScriptingObjectOfType<TerrainData> self, int xBase, int yBase, int width, int height)
{
    // The signs are tested before the terrain data is resolved, so a negative argument raises the
    // argument exception even when the object is null. The fit test needs the heightmap's size and
    // has to wait until after the lookup.
    if (!RegionSignsHold(xBase, yBase, width, height))
    {
        Scripting::SetPendingArgumentException("%s", kHeightsOutOfBounds);
        return nullptr;
    }
    TerrainData* data = Resolve(self);
    if (data == nullptr)
        return nullptr;
    if (!RegionFits(data->GetHeightmap(), xBase, yBase, width, height))
    {
        Scripting::SetPendingArgumentException("%s", kHeightsOutOfBounds);
        return nullptr;
    }
    // float[height, width]: rows of y, x fastest, as the heightmap writes them.
    uintptr_t lengths[2] = {uintptr_t(height), uintptr_t(width)};
    // The class of a two-dimensional float array is derived from the single class. The null last
    // argument means that the lower bounds are zero.
    MonoArray* array = mono_array_new_full(mono_domain_get(), mono_array_class_get(mono_get_single_class(), 2), lengths, nullptr);
    if (array == nullptr)
        return nullptr;
    data->GetHeightmap().GetHeights(xBase, yBase, width, height, reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0)));
    return reinterpret_cast<MonoObject*>(array);
}

void TerrainData_CUSTOM_Internal_SetHeights(ReadOnlyScriptingObjectOfType<TerrainData> self, int xBase, int yBase, int width, int height,
                                            MonoObject* heights)
{
    // Here the object is resolved first, as HeightsRegion needs the heightmap's size. Null from
    // the helper means that an exception is already pending and nothing has been written.
    TerrainData* data = Resolve(self);
    if (data == nullptr)
        return;
    if (const float* values = HeightsRegion(*data, xBase, yBase, width, height, heights))
    {
        data->GetHeightmap().SetHeights(xBase, yBase, width, height, values, false);
        // Runs after the heights are written, so that the trees are placed by the new surface and
        // not by the old one.
        data->GetTreeDatabase().RecalculateTreePositions();
    }
}

void TerrainData_CUSTOM_Internal_SetHeightsDelayLOD(ReadOnlyScriptingObjectOfType<TerrainData> self, int xBase, int yBase, int width, int height,
                                                    MonoObject* heights)
{
    TerrainData* data = Resolve(self);
    if (data == nullptr)
        return;
    // Differs from the native above in two ways: the last argument is true, and tree positions are
    // left alone. A script that needs them updated can call the separate recalculation once after
    // several writes instead of paying for it each time.
    if (const float* values = HeightsRegion(*data, xBase, yBase, width, height, heights))
        data->GetHeightmap().SetHeights(xBase, yBase, width, height, values, true);
}

float TerrainData_CUSTOM_GetSteepness(ReadOnlyScriptingObjectOfType<TerrainData> self, float x, float y)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetHeightmap().GetSteepness(x, y) : 0.0f;
}

void TerrainData_CUSTOM_GetInterpolatedNormal(ReadOnlyScriptingObjectOfType<TerrainData> self, float x, float y, Vector3f& value)
{
    TerrainData* data = Resolve(self);
    value = data != nullptr ? data->GetHeightmap().GetInterpolatedNormal(x, y) : Vector3f(0, 0, 0);
}

int TerrainData_CUSTOM_GetAdjustedSize(ReadOnlyScriptingObjectOfType<TerrainData> self, int size)
{
    // The computation is a static function of the size alone. The object is resolved only so that
    // a null or destroyed one raises its exception.
    return Resolve(self) != nullptr ? Heightmap::GetAdjustedSize(size) : 0;
}

MonoArray* TerrainData_Get_Custom_PropTreeInstances(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    // The class is looked up only once the data has resolved, so a single null test covers both
    // failures and no second lookup runs after the first has failed.
    MonoClass* klass = data != nullptr ? TreeInstanceClass() : nullptr;
    if (klass == nullptr)
        return nullptr;
    const std::vector<TreeInstance>& trees = data->GetTreeDatabase().GetInstances();
    // The elements are whole TreeInstance structs and are copied as one block. That needs the
    // native struct and its managed counterpart to have the same fields, order and size; a field
    // added on one side only would shift every tree after the first.
    MonoArray* array = scripting_array_new(klass, sizeof(TreeInstance), trees.size());
    if (array != nullptr && !trees.empty())
        std::memcpy(mono_array_addr_with_size(array, sizeof(TreeInstance), 0), trees.data(), trees.size() * sizeof(TreeInstance));
    return array;
}

// The array is tested before the terrain data, so a null array raises even for a null object. An
// empty array is valid and removes every tree.
void TerrainData_Set_Custom_PropTreeInstances(ReadOnlyScriptingObjectOfType<TerrainData> self, MonoArray* value)
{
    if (value == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return;
    }
    TerrainData* data = Resolve(self);
    if (data == nullptr)
        return;
    std::vector<TreeInstance>& trees = data->GetTreeDatabase().GetInstances();
    // Replaces the database's own vector in place: it is resized to the array's element count and
    // overwritten as raw bytes, under the same layout rule as the getter.
    trees.resize(mono_array_length_safe(value));
    if (!trees.empty())
        std::memcpy(trees.data(), mono_array_addr_with_size(value, sizeof(TreeInstance), 0), trees.size() * sizeof(TreeInstance));
    // The vector was changed without the database knowing, so this call has to follow the copy;
    // until then, anything derived from the old instances is out of date.
    data->GetTreeDatabase().UpdateTreeInstances();
}

void TerrainData_CUSTOM_GetTreeInstance(ReadOnlyScriptingObjectOfType<TerrainData> self, int index, TreeInstance& value)
{
    // The out value is filled with a default instance first, so it is defined when the data does
    // not resolve or the index is refused.
    value = TreeInstance();
    TerrainData* data = Resolve(self);
    if (data != nullptr && TreeIndexHolds(data->GetTreeDatabase(), index))
        value = data->GetTreeDatabase().GetInstances()[size_t(index)];
}

// Replaces one tree while keeping its prototype and its position, which must be the stored ones. A
// script therefore has to read the instance, change other fields and set it back; to move a tree
// it has to remove and add it.
void TerrainData_CUSTOM_INTERNAL_CALL_SetTreeInstance(ReadOnlyScriptingObjectOfType<TerrainData> self, int index, TreeInstance& instance)
{
    TerrainData* data = Resolve(self);
    if (data == nullptr || !TreeIndexHolds(data->GetTreeDatabase(), index))
        return;
    // A reference into the database, used only for the comparisons; both refusals return before
    // anything is written, so a rejected instance leaves the stored one untouched.
    const TreeInstance& stored = data->GetTreeDatabase().GetInstances()[size_t(index)];
    if (instance.index != stored.index)
    {
        Scripting::SetPendingArgumentException("Cannot change the tree prototype.");
        return;
    }
    // Exact comparison: NaN counts as a change.
    if (!(instance.position.x == stored.position.x && instance.position.y == stored.position.y && instance.position.z == stored.position.z))
    {
        Scripting::SetPendingArgumentException("Cannot change the tree position.");
        return;
    }
    // The database does the store itself, unlike the bulk setter, which writes the vector directly
    // and updates afterwards.
    data->GetTreeDatabase().SetTree(index, instance);
}

int TerrainData_Get_Custom_PropTreeInstanceCount(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? int(data->GetTreeDatabase().GetInstances().size()) : 0;
}

void TerrainData_CUSTOM_RemoveTreePrototype(ReadOnlyScriptingObjectOfType<TerrainData> self, int index)
{
    if (TerrainData* data = Resolve(self))
        data->GetTreeDatabase().RemoveTreePrototype(index);
}

void TerrainData_CUSTOM_RecalculateTreePositions(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    if (TerrainData* data = Resolve(self))
        data->GetTreeDatabase().RecalculateTreePositions();
}

ScriptingBool TerrainData_CUSTOM_NeedUpgradeScaledTreePrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr && data->GetTreeDatabase().NeedUpgradeScaledPrototypes() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Details

#define DETAIL_FLOAT(Name)                                                                      \
    float TerrainData_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<TerrainData> self)    \
    {                                                                                           \
        TerrainData* data = Resolve(self);                                                      \
        return data != nullptr ? data->GetDetailDatabase().Get##Name() : 0.0f;                  \
    }                                                                                           \
    void TerrainData_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<TerrainData> self, float value) \
    {                                                                                           \
        if (TerrainData* data = Resolve(self))                                                  \
            data->GetDetailDatabase().Set##Name(value);                                         \
    }

// The name is pasted into the native's name and into the database's accessors alike, so
// WavingGrassSpeed forwards to GetWavingGrassSpeed and SetWavingGrassSpeed. A property can use
// this macro only if both sides share its name.
DETAIL_FLOAT(WavingGrassStrength)
DETAIL_FLOAT(WavingGrassAmount)
DETAIL_FLOAT(WavingGrassSpeed)

#undef DETAIL_FLOAT

void TerrainData_CUSTOM_INTERNAL_get_wavingGrassTint(ReadOnlyScriptingObjectOfType<TerrainData> self, ColorRGBAf& value)
{
    TerrainData* data = Resolve(self);
    value = data != nullptr ? data->GetDetailDatabase().GetWavingGrassTint() : ColorRGBAf(0, 0, 0, 0);
}

void TerrainData_CUSTOM_INTERNAL_set_wavingGrassTint(ReadOnlyScriptingObjectOfType<TerrainData> self, ColorRGBAf& value)
{
    if (TerrainData* data = Resolve(self))
        data->GetDetailDatabase().SetWavingGrassTint(value);
}

namespace
{
// Samples along one side of the detail map: patches along a side times samples along a patch, so
// 64 patches of 16 samples give 1024. Width, height and resolution all answer with this number
// because the detail map is square.
int DetailResolutionOf(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetDetailDatabase().GetPatchCount() * data->GetDetailDatabase().GetPatchSamples() : 0;
}
}  // namespace

int TerrainData_Get_Custom_PropDetailWidth(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    return DetailResolutionOf(self);
}

int TerrainData_Get_Custom_PropDetailHeight(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    return DetailResolutionOf(self);
}

int TerrainData_Get_Custom_PropDetailResolution(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    return DetailResolutionOf(self);
}

int TerrainData_Get_Custom_PropDetailResolutionPerPatch(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetDetailDatabase().GetPatchSamples() : 0;
}

// For example, a call with 1024 and 4 is passed on as 1024 and 8, while 1024 and 16 goes through
// unchanged. The total resolution is handed on as given.
void TerrainData_CUSTOM_SetDetailResolution(ReadOnlyScriptingObjectOfType<TerrainData> self, int detailResolution, int resolutionPerPatch)
{
    // A script's per-patch resolution is clamped to the smallest patch (8
    // samples) before it divides: 0 or a negative value never reaches the
    // division, and tiny values cannot ask for a huge patch count.
    if (TerrainData* data = Resolve(self))
        data->GetDetailDatabase().SetDetailResolution(detailResolution, std::max(resolutionPerPatch, 8));
}

void TerrainData_CUSTOM_ResetDirtyDetails(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    if (TerrainData* data = Resolve(self))
        data->GetDetailDatabase().ResetDirtyDetails();
}

void TerrainData_CUSTOM_RefreshPrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    if (TerrainData* data = Resolve(self))
    {
        // Details come before trees, the same order in which loading handles the two databases.
        data->GetDetailDatabase().RefreshPrototypes();
        data->GetTreeDatabase().RefreshPrototypes();
    }
}

// ---------------------------------------------------------------------------
// Trees added and removed

void TerrainData_CUSTOM_AddTree(ReadOnlyScriptingObjectOfType<TerrainData> self, TreeInstance& tree)
{
    if (TerrainData* data = Resolve(self))
        data->GetTreeDatabase().AddTree(tree);
}

void TerrainData_CUSTOM_INTERNAL_CALL_RemoveTrees(ReadOnlyScriptingObjectOfType<TerrainData> self, Vector2fIcall& position, float radius,
                                                 int prototypeIndex)
{
    if (TerrainData* data = Resolve(self))
        data->GetTreeDatabase().RemoveTrees(Vector2f(position.x, position.y), radius, prototypeIndex);
}

// ---------------------------------------------------------------------------
// Splat maps

int TerrainData_Get_Custom_PropAlphamapLayers(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    // The layer count is the number of splat prototypes, not of alpha textures. It is also the
    // third dimension of the arrays that the alphamap calls exchange.
    return data != nullptr ? int(data->GetSplatDatabase().GetSplatPrototypes().size()) : 0;
}

int TerrainData_Get_Custom_PropAlphamapResolution(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetSplatDatabase().GetAlphamapResolution() : 0;
}

void TerrainData_Set_Custom_PropAlphamapResolution(ReadOnlyScriptingObjectOfType<TerrainData> self, int value)
{
    if (TerrainData* data = Resolve(self))
        data->GetSplatDatabase().SetAlphamapResolution(value);
}

int TerrainData_Get_Custom_PropAlphamapWidth(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    // Alphamaps are square, so width and height both come from the resolution native, which also
    // does the lookup and raises the exception for a null object.
    return TerrainData_Get_Custom_PropAlphamapResolution(self);
}

int TerrainData_Get_Custom_PropAlphamapHeight(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    return TerrainData_Get_Custom_PropAlphamapResolution(self);
}

int TerrainData_Get_Custom_PropBaseMapResolution(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetSplatDatabase().GetBaseMapResolution() : 0;
}

void TerrainData_Set_Custom_PropBaseMapResolution(ReadOnlyScriptingObjectOfType<TerrainData> self, int value)
{
    if (TerrainData* data = Resolve(self))
        data->GetSplatDatabase().SetBaseMapResolution(value);
}

void TerrainData_CUSTOM_RecalculateBasemapIfDirty(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    if (TerrainData* data = Resolve(self))
        data->GetSplatDatabase().RecalculateBasemapIfDirty();
}

MonoObject* TerrainData_CUSTOM_GetAlphamapTexture(ReadOnlyScriptingObjectOfType<TerrainData> self, int index)
{
    TerrainData* data = Resolve(self);
    if (data == nullptr)
        return nullptr;
    // The splat database reads its list at the index as given.
    if (index < 0 || index >= data->GetSplatDatabase().GetAlphaTextureCount())
    {
        Scripting::SetPendingOutOfRangeException("index");
        return nullptr;
    }
    // The bounds test above uses the same count that the texture count property reports, so a
    // script looping from 0 to that count is never refused.
    return Scripting::ScriptingWrapperFor(data->GetSplatDatabase().GetAlphaTexture(index));
}

int TerrainData_Get_Custom_PropAlphamapTextureCount(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    return data != nullptr ? data->GetSplatDatabase().GetAlphaTextureCount() : 0;
}

namespace
{
const char* const kInvalidAlphamapArgument = "Invalid argument for GetAlphaMaps";

// The region inside the alphamaps, in 64-bit arithmetic.
bool AlphamapRegionFits(const SplatDatabase& splats, long long x, long long y, long long width, long long height)
{
    // Combines the sign and fit tests that the heights natives keep apart. With a resolution of
    // 512, x = 500 and width 12 fits, since 512 <= 512, and width 13 does not. It only answers;
    // the callers raise the exception.
    const long long resolution = splats.GetAlphamapResolution();
    return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= resolution && y + height <= resolution;
}
}  // namespace

MonoObject* TerrainData_CUSTOM_GetAlphamaps(ReadOnlyScriptingObjectOfType<TerrainData> self, int x, int y, int width, int height)
{
    // Negative arguments are refused before the object is resolved, so they win over the
    // null-reference exception. The setter resolves first and leaves the signs to
    // AlphamapRegionFits.
    if (x < 0 || y < 0 || width < 0 || height < 0)
    {
        Scripting::SetPendingArgumentException("%s", kInvalidAlphamapArgument);
        return nullptr;
    }
    TerrainData* data = Resolve(self);
    if (data == nullptr)
        return nullptr;
    SplatDatabase& splats = data->GetSplatDatabase();
    // The splat database reads every texel of the region: it must lie inside.
    if (!AlphamapRegionFits(splats, x, y, width, height))
    {
        Scripting::SetPendingArgumentException("%s", kInvalidAlphamapArgument);
        return nullptr;
    }
    const int layers = int(splats.GetSplatPrototypes().size());
    // The array is float[height, width, layers], so in memory the layer runs fastest: with width 4
    // and 2 layers, element [1,2,1] is the float at position (1 * 4 + 2) * 2 + 1 = 13.
    uintptr_t lengths[3] = {uintptr_t(height), uintptr_t(width), uintptr_t(layers)};
    MonoArray* array = mono_array_new_full(mono_domain_get(), mono_array_class_get(mono_get_single_class(), 3), lengths, nullptr);
    if (array == nullptr)
        return nullptr;
    // An empty region or a terrain without splat prototypes returns an array with no elements, and
    // the database is not asked.
    if (width > 0 && height > 0 && layers > 0)
        splats.GetAlphamaps(unsigned(x), unsigned(y), unsigned(width), unsigned(height),
                            reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0)));
    return reinterpret_cast<MonoObject*>(array);
}

void TerrainData_CUSTOM_Internal_SetAlphamaps(ReadOnlyScriptingObjectOfType<TerrainData> self, int x, int y, int width, int height, MonoObject* map)
{
    TerrainData* data = Resolve(self);
    if (data == nullptr)
        return;
    SplatDatabase& splats = data->GetSplatDatabase();
    // The region is checked before the array, so a wrong region is reported even if the array is
    // missing too.
    if (!AlphamapRegionFits(splats, x, y, width, height))
    {
        Scripting::SetPendingArgumentException("%s", kInvalidAlphamapArgument);
        return;
    }
    MonoArray* array = reinterpret_cast<MonoArray*>(map);
    if (array == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return;
    }
    // A weight is needed for each layer of each texel: 16 x 16 texels with 4 layers take 1024
    // floats. Widening the first factor keeps the product in 64 bits; 4096 x 4096 texels with 128
    // layers is already 2147483648, one more than an int holds.
    const long long needed = (long long)width * (long long)height * (long long)splats.GetSplatPrototypes().size();
    if ((long long)mono_array_length_safe(array) < needed)
    {
        Scripting::SetPendingArgumentException("The alphamap array is smaller than the region of %d x %d texels of every layer.", width, height);
        return;
    }
    // A write that needs no floats ends here without an exception, although its array still had to
    // be non-null.
    if (needed > 0)
        splats.SetAlphamaps(x, y, width, height, reinterpret_cast<const float*>(mono_array_addr_with_size(array, sizeof(float), 0)));
}

// ---------------------------------------------------------------------------
// Tree prototypes: managed TreePrototype objects, read and written through
// the runtime's field lookups ("m_Prefab", "m_BendFactor").

namespace
{
// The runtime's handles for the managed class and its two fields, filled by LookUpTreePrototype.
// They belong to the runtime and are not freed here.
struct TreePrototypeFields
{
    MonoClass* klass = nullptr;
    MonoClassField* prefab = nullptr;
    MonoClassField* bendFactor = nullptr;
};

bool LookUpTreePrototype(TreePrototypeFields& fields)
{
    fields.klass = RequireVezodEngineType("TreePrototype");
    if (fields.klass == nullptr)
        return false;
    // The strings must match the managed fields' names exactly. If a lookup fails the result is
    // false, and the callers return before a null handle can be used.
    fields.prefab = mono_class_get_field_from_name(fields.klass, "m_Prefab");
    fields.bendFactor = mono_class_get_field_from_name(fields.klass, "m_BendFactor");
    return fields.prefab != nullptr && fields.bendFactor != nullptr;
}
}  // namespace

MonoArray* TerrainData_Get_Custom_PropTreePrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    TreePrototypeFields fields;
    // The short circuit keeps the class lookup from running when the data did not resolve. After
    // this line both field handles are non-null.
    if (data == nullptr || !LookUpTreePrototype(fields))
        return nullptr;
    const std::vector<TreePrototype>& prototypes = data->GetTreeDatabase().GetTreePrototypes();
    // TreePrototype is handled as a managed class, so the array holds references and its elements
    // are pointer-sized, unlike the tree instances, which lie in their array as structs.
    MonoArray* array = scripting_array_new(fields.klass, sizeof(MonoObject*), prototypes.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        // Every call gives new objects: changing them changes nothing until
        // the array is set again.
        MonoObject* element = mono_object_new(mono_domain_get(), fields.klass);
        if (element == nullptr)
            return nullptr;
        // mono_object_new only allocates; this runs the managed default constructor. The two
        // fields are set afterwards, so the constructor cannot overwrite them.
        mono_runtime_object_init(element);
        MonoObject* prefab = Scripting::ScriptingWrapperFor(static_cast<Vezod::GameObject*>(prototypes[i].prefab));
        // For a field that holds a reference the runtime takes the object pointer itself, while a
        // value field takes the address of the value. That is why the bend factor below is first
        // copied into a local.
        mono_field_set_value(element, fields.prefab, prefab);
        float bend = prototypes[i].bendFactor;
        mono_field_set_value(element, fields.bendFactor, &bend);
        mono_array_setref(array, i, element);
    }
    return array;
}

void TerrainData_Set_Custom_PropTreePrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self, MonoArray* value)
{
    TerrainData* data = Resolve(self);
    TreePrototypeFields fields;
    if (data == nullptr || !LookUpTreePrototype(fields))
        return;
    // A null array removes every prototype.
    std::vector<TreePrototype> prototypes;
    // An empty count skips the loop, so the database receives an empty vector.
    const uintptr_t count = value != nullptr ? mono_array_length_safe(value) : 0;
    prototypes.resize(count);
    for (uintptr_t i = 0; i < count; ++i)
    {
        // The prototypes are gathered in a local vector, so a null element halfway through ends
        // the call with the database unchanged; it is given the list only after the last element
        // has been read.
        MonoObject* element = mono_array_get(value, MonoObject*, i);
        if (element == nullptr)
        {
            Scripting::SetPendingNullException("Element %d is null", int(i));
            return;
        }
        MonoObject* prefab = nullptr;
        mono_field_get_value(element, fields.prefab, &prefab);
        // Goes from the managed wrapper to the native object behind it. A missing prefab or a
        // wrapper without a native object gives ID 0, and the prototype is kept with an empty
        // prefab, so the indices of the others do not shift.
        Object* object = prefab != nullptr ? Bindings::CachedPtrOf(prefab) : nullptr;
        prototypes[i].prefab = PPtr<Vezod::GameObject>(object != nullptr ? object->GetInstanceID() : 0);
        // The runtime writes the value straight into the new prototype, so the native member must
        // have the managed field's size.
        mono_field_get_value(element, fields.bendFactor, &prototypes[i].bendFactor);
    }
    data->GetTreeDatabase().SetTreePrototypes(prototypes);
}

void TerrainData_CUSTOM_UpgradeScaledTreePrototype(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    // Only the flag NeedUpgradeScaledTreePrototypes tests: the prototypes
    // themselves keep their prefabs' scale.
    if (TerrainData* data = Resolve(self))
        data->GetTreeDatabase().SetIgnorePrefabScale(false);
}

void TerrainData_CUSTOM_SetBasemapDirty(ReadOnlyScriptingObjectOfType<TerrainData> self, ScriptingBool dirty)
{
    if (TerrainData* data = Resolve(self))
        data->GetSplatDatabase().SetBaseMapDirty(dirty != 0);
}

// ---------------------------------------------------------------------------
// Detail and splat prototypes: managed DetailPrototype and SplatPrototype
// objects, read and written field by field through the runtime's lookups.

namespace
{
// A managed field of an object reference, a float block or an int, found by name.
struct ManagedFields
{
    // Serves the field lookups and is also the class from which PrototypesToMono creates its
    // elements.
    MonoClass* klass = nullptr;
    // Kept in the order of the names given to LookUp; the converters address fields by that
    // position.
    std::vector<MonoClassField*> fields;

    // Finds the class, then its fields one by one, and stops with false at the first missing one,
    // leaving the list partly filled. It appends without clearing, so it must be called on a fresh
    // object, as the callers in this file do.
    bool LookUp(const char* className, std::initializer_list<const char*> names)
    {
        klass = RequireVezodEngineType(className);
        if (klass == nullptr)
            return false;
        for (const char* name : names)
        {
            MonoClassField* field = mono_class_get_field_from_name(klass, name);
            if (field == nullptr)
                return false;
            fields.push_back(field);
        }
        return true;
    }
};

// Object references travel as instance IDs: a null or destroyed wrapper is 0.
template<class T>
PPtr<T> ReadReference(MonoObject* element, MonoClassField* field)
{
    // The runtime stores the field's object pointer in this local. Wrapper and native object are
    // tested separately, since a wrapper can outlive its object.
    MonoObject* wrapper = nullptr;
    mono_field_get_value(element, field, &wrapper);
    Object* object = wrapper != nullptr ? Bindings::CachedPtrOf(wrapper) : nullptr;
    return PPtr<T>(object != nullptr ? object->GetInstanceID() : 0);
}

// The reference's wrapper, loading its object when needed.
template<class T>
void WriteReference(MonoObject* element, MonoClassField* field, const PPtr<T>& reference)
{
    // The conversion to a plain pointer is what resolves the reference.
    T* object = reference;
    // The wrapper pointer is passed as it is, not its address, as the runtime expects for
    // reference fields. This is why references cannot go through WriteValue.
    mono_field_set_value(element, field, Scripting::ScriptingWrapperFor(object));
}

// The runtime copies as many bytes as the managed field has, whatever T is. T must therefore match
// the field in size and layout: a smaller one would be written past its end, and a larger one
// would keep old bytes in the rest.
template<class T>
void ReadValue(MonoObject* element, MonoClassField* field, T& value)
{
    mono_field_get_value(element, field, &value);
}

// Taking the value by copy gives it an address of its own, so members of a const prototype can be
// passed. The size rule of ReadValue applies here too.
template<class T>
void WriteValue(MonoObject* element, MonoClassField* field, T value)
{
    mono_field_set_value(element, field, &value);
}

bool LookUpDetailPrototype(ManagedFields& f)
{
    // The order of the names is a contract with the two converters below, which use the positions
    // 0 to 11 directly. A name inserted before m_MinWidth would move that field from position 4 to
    // 5, and both converters would then exchange the wrong fields without an error.
    return f.LookUp("DetailPrototype", {"m_Prototype", "m_PrototypeTexture", "m_HealthyColor", "m_DryColor", "m_MinWidth", "m_MaxWidth", "m_MinHeight",
                                        "m_MaxHeight", "m_NoiseSpread", "m_BendFactor", "m_RenderMode", "m_UsePrototypeMesh"});
}

void DetailPrototypeToMono(const DetailPrototype& p, MonoObject* element, const ManagedFields& f)
{
    // Positions 0 and 1 are object references and need WriteReference; the remaining ten are plain
    // values copied byte for byte.
    WriteReference(element, f.fields[0], p.prototype);
    WriteReference(element, f.fields[1], p.prototypeTexture);
    WriteValue(element, f.fields[2], p.healthyColor);
    WriteValue(element, f.fields[3], p.dryColor);
    WriteValue(element, f.fields[4], p.minWidth);
    WriteValue(element, f.fields[5], p.maxWidth);
    WriteValue(element, f.fields[6], p.minHeight);
    WriteValue(element, f.fields[7], p.maxHeight);
    WriteValue(element, f.fields[8], p.noiseSpread);
    WriteValue(element, f.fields[9], p.bendFactor);
    WriteValue(element, f.fields[10], p.renderMode);
    WriteValue(element, f.fields[11], p.usePrototypeMesh);
}

// Every field the managed block carries is overwritten; the lightmap factor,
// which scripts do not see, keeps the new prototype's 1.
void DetailPrototypeToCpp(MonoObject* element, DetailPrototype& p, const ManagedFields& f)
{
    // Mirrors DetailPrototypeToMono position by position. A field added to one converter has to be
    // added to the other and to the name list, or a get followed by a set would lose it.
    p.prototype = ReadReference<Vezod::GameObject>(element, f.fields[0]);
    p.prototypeTexture = ReadReference<Texture2D>(element, f.fields[1]);
    ReadValue(element, f.fields[2], p.healthyColor);
    ReadValue(element, f.fields[3], p.dryColor);
    ReadValue(element, f.fields[4], p.minWidth);
    ReadValue(element, f.fields[5], p.maxWidth);
    ReadValue(element, f.fields[6], p.minHeight);
    ReadValue(element, f.fields[7], p.maxHeight);
    ReadValue(element, f.fields[8], p.noiseSpread);
    ReadValue(element, f.fields[9], p.bendFactor);
    ReadValue(element, f.fields[10], p.renderMode);
    ReadValue(element, f.fields[11], p.usePrototypeMesh);
}

bool LookUpSplatPrototype(ManagedFields& f)
{
    // The same contract as for details, with positions 0 to 5: two textures, then the tile size
    // and offset, the specular and metallic values and the smoothness.
    return f.LookUp("SplatPrototype", {"m_Texture", "m_NormalMap", "m_TileSize", "m_TileOffset", "m_SpecularMetallic", "m_Smoothness"});
}

void SplatPrototypeToMono(const SplatPrototype& p, MonoObject* element, const ManagedFields& f)
{
    // Reading the textures through WriteReference may load them, so getting the prototypes can
    // cost more than copying a few numbers.
    WriteReference(element, f.fields[0], p.texture);
    WriteReference(element, f.fields[1], p.normalMap);
    WriteValue(element, f.fields[2], p.tileSize);
    WriteValue(element, f.fields[3], p.tileOffset);
    WriteValue(element, f.fields[4], p.specularMetallic);
    WriteValue(element, f.fields[5], p.smoothness);
}

void SplatPrototypeToCpp(MonoObject* element, SplatPrototype& p, const ManagedFields& f)
{
    // Textures come back as instance IDs, so a prototype whose texture was destroyed is still
    // accepted, with an empty reference in that place.
    p.texture = ReadReference<Texture2D>(element, f.fields[0]);
    p.normalMap = ReadReference<Texture2D>(element, f.fields[1]);
    ReadValue(element, f.fields[2], p.tileSize);
    ReadValue(element, f.fields[3], p.tileOffset);
    ReadValue(element, f.fields[4], p.specularMetallic);
    ReadValue(element, f.fields[5], p.smoothness);
}

// New managed objects for the prototypes: changing them changes nothing until
// the array is set again.
template<class T, class Convert>
MonoArray* PrototypesToMono(const std::vector<T>& prototypes, const ManagedFields& f, Convert convert)
{
    // The helper creates the array and its elements and calls the lambda for each pair. The lambda
    // captures by reference, which holds because it is used only during this call. It also adds
    // the field table, which the helper does not know, to the converter's arguments.
    return Bindings::VectorToScriptingClassArray(prototypes, f.klass, [&](const T& p, MonoObject* element) { convert(p, element, f); });
}

// Newly made prototypes, element i into entry i; false (with the exception
// pending) at a null element, and nothing is handed on. A null array gives none.
template<class T, class Convert>
bool PrototypesFromMono(MonoArray* array, const ManagedFields& f, std::vector<T>& prototypes, Convert convert)
{
    const size_t count = Bindings::ScriptingArrayLength(array);
    // Filled with default prototypes, so members that the converter does not write keep their
    // defaults instead of values from an earlier list.
    prototypes.assign(count, T());
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = nullptr;
        // On false the vector is left partly converted; callers must test the result and drop it,
        // as both setters below do.
        if (!Bindings::ScriptingClassArrayElement(array, i, element))
            return false;
        convert(element, prototypes[i], f);
    }
    return true;
}

const char* const kDetailOutOfBounds = "Trying to access out-of-bounds terrain detail information.";

// A detail region inside the detail resolution, in 64-bit arithmetic; raises
// the detail exception otherwise.
bool DetailRegionFits(const DetailDatabase& details, long long xBase, long long yBase, long long width, long long height)
{
    // Both factors are widened before the multiplication. With 64 patches of 16 samples the limit
    // is 1024: a base of 1000 takes a width of 24 but not 25. With no patches the limit is 0, and
    // only an empty region at the origin passes.
    const long long resolution = (long long)details.GetPatchCount() * (long long)details.GetPatchSamples();
    if (xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && xBase + width <= resolution && yBase + height <= resolution)
        return true;
    // Raises the exception itself, unlike the heights and alphamap checks, so a caller only has to
    // return on false.
    Scripting::SetPendingArgumentException("%s", kDetailOutOfBounds);
    return false;
}
}  // namespace

MonoArray* TerrainData_Get_Custom_PropDetailPrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    ManagedFields fields;
    if (data == nullptr || !LookUpDetailPrototype(fields))
        return nullptr;
    // The converter is passed as a function, which lets details and splats share the array
    // building and differ only in their field lists.
    return PrototypesToMono(data->GetDetailDatabase().GetDetailPrototypes(), fields, DetailPrototypeToMono);
}

void TerrainData_Set_Custom_PropDetailPrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self, MonoArray* value)
{
    TerrainData* data = Resolve(self);
    ManagedFields fields;
    if (data == nullptr || !LookUpDetailPrototype(fields))
        return;
    std::vector<DetailPrototype> prototypes;
    // The database is replaced only once the whole array has been converted; a null element leaves
    // the present detail prototypes in place. A null array gives an empty list and so clears them.
    if (PrototypesFromMono(value, fields, prototypes, DetailPrototypeToCpp))
        data->GetDetailDatabase().SetDetailPrototypes(prototypes);
}

void TerrainData_CUSTOM_RemoveDetailPrototype(ReadOnlyScriptingObjectOfType<TerrainData> self, int index)
{
    if (TerrainData* data = Resolve(self))
        data->GetDetailDatabase().RemoveDetailPrototype(index);
}

MonoArray* TerrainData_CUSTOM_GetSupportedLayers(ReadOnlyScriptingObjectOfType<TerrainData> self, int xBase, int yBase, int totalWidth, int totalHeight)
{
    TerrainData* data = Resolve(self);
    // The short circuit keeps data from being used when it is null, and either failure has its
    // exception pending by the time null is returned.
    if (data == nullptr || !DetailRegionFits(data->GetDetailDatabase(), xBase, yBase, totalWidth, totalHeight))
        return nullptr;
    const DetailDatabase& details = data->GetDetailDatabase();
    // Asked once for the count, then again to fill the array of that size.
    const int count = details.GetPatchCount() > 0 ? details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, nullptr) : 0;
    MonoArray* array = scripting_array_new(mono_get_int32_class(), sizeof(int), size_t(count));
    if (array != nullptr && count > 0)
    {
        // The second call writes into a native buffer of the counted size, and the result is then
        // copied to the managed array as one block of ints.
        std::vector<int> layers(static_cast<size_t>(count));
        const int filled = details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, layers.data());
        // Copies the smaller of the two answers, so the copy stays within both buffers even if the
        // second call reports another number than the first.
        std::memcpy(mono_array_addr_with_size(array, sizeof(int), 0), layers.data(), size_t(std::min(filled, count)) * sizeof(int));
    }
    return array;
}

MonoObject* TerrainData_CUSTOM_GetDetailLayer(ReadOnlyScriptingObjectOfType<TerrainData> self, int xBase, int yBase, int width, int height, int layer)
{
    TerrainData* data = Resolve(self);
    if (data == nullptr || !DetailRegionFits(data->GetDetailDatabase(), xBase, yBase, width, height))
        return nullptr;
    // int[height, width]: rows of y, x fastest; samples of a layer a patch lacks are 0.
    uintptr_t lengths[2] = {uintptr_t(height), uintptr_t(width)};
    // The runtime hands out the array zeroed, so its elements are 0 wherever nothing is written to
    // them.
    MonoArray* array = mono_array_new_full(mono_domain_get(), mono_array_class_get(mono_get_int32_class(), 2), lengths, nullptr);
    if (array == nullptr)
        return nullptr;
    // Skipped for an empty region and for a terrain without patches; the array of the requested
    // size is returned all the same.
    if (width > 0 && height > 0 && data->GetDetailDatabase().GetPatchCount() > 0)
        data->GetDetailDatabase().GetLayer(xBase, yBase, width, height, layer, reinterpret_cast<int*>(mono_array_addr_with_size(array, sizeof(int), 0)));
    return reinterpret_cast<MonoObject*>(array);
}

void TerrainData_CUSTOM_Internal_SetDetailLayer(ReadOnlyScriptingObjectOfType<TerrainData> self, int xBase, int yBase, int width, int height, int layer,
                                                MonoObject* details)
{
    TerrainData* data = Resolve(self);
    // The checks run from object to region to array, and the storage is touched only after the
    // last of them has passed, so a refused call changes nothing.
    if (data == nullptr || !DetailRegionFits(data->GetDetailDatabase(), xBase, yBase, width, height))
        return;
    MonoArray* array = reinterpret_cast<MonoArray*>(details);
    if (array == nullptr)
    {
        Scripting::SetPendingNullException("(null)");
        return;
    }
    // Counts the elements of all dimensions together: a region of 16 x 8 needs 128 ints. The
    // message gives the region's size, which is what the script has to match.
    if ((long long)mono_array_length_safe(array) < (long long)width * (long long)height)
    {
        Scripting::SetPendingArgumentException("The details array is smaller than the region of %d x %d samples.", width, height);
        return;
    }
    // An empty region is accepted and does nothing, but its array still had to be non-null.
    if (width > 0 && height > 0)
        data->GetDetailDatabase().SetLayer(xBase, yBase, width, height, layer, reinterpret_cast<const int*>(mono_array_addr_with_size(array, sizeof(int), 0)));
}

MonoArray* TerrainData_Get_Custom_PropSplatPrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self)
{
    TerrainData* data = Resolve(self);
    ManagedFields fields;
    if (data == nullptr || !LookUpSplatPrototype(fields))
        return nullptr;
    // Follows the same path as the detail prototypes, with the splat field list and converter; the
    // table and the converter must belong together, since positions are not checked against names.
    return PrototypesToMono(data->GetSplatDatabase().GetSplatPrototypes(), fields, SplatPrototypeToMono);
}

void TerrainData_Set_Custom_PropSplatPrototypes(ReadOnlyScriptingObjectOfType<TerrainData> self, MonoArray* value)
{
    TerrainData* data = Resolve(self);
    ManagedFields fields;
    if (data == nullptr || !LookUpSplatPrototype(fields))
        return;
    std::vector<SplatPrototype> prototypes;
    // As with details, the conversion has to succeed as a whole before the splat database is given
    // the new list. The layer count that the alphamap calls use is the size of that list, so
    // arrays fetched earlier may no longer match it afterwards.
    if (PrototypesFromMono(value, fields, prototypes, SplatPrototypeToCpp))
        data->GetSplatDatabase().SetSplatPrototypes(prototypes);
}
