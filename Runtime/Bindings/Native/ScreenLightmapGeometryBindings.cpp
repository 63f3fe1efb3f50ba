// VezodEngine.Screen (resolutions, full-screen state, orientations, sleep
// timeout), VezodEngine.LightmapSettings (the scene's lightmaps, their mode and
// light probes), VezodEngine.LightProbes (positions, baked coefficients,
// interpolation) and VezodEngine.GeometryUtility (frustum planes and the
// plane test of a box).
//
// A managed LightmapData is found by its full name and its two texture fields
// by their names, so its layout is the managed declaration's business alone.
#include <cstring>
#include <vector>

#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassIDs.h"

namespace
{
// The smallest array Internal_ExtractPlanes accepts. ExtractProjectionPlanes receives a bare
// pointer and no length, so the check against this count is what keeps its writes inside the
// managed array.
constexpr int kFrustumPlaneCount = 6;

// ---- Screen ----

bool OrientationEnabled(int bit)
{
    // The orientations are a bit mask, and comparing with zero turns any set bit into true: mask 5
    // with bit 4 gives 4, so true; mask 5 with bit 2 gives 0, so false.
    return (GetScreenManager().GetEnabledOrientations() & bit) != 0;
}

void EnableOrientation(EnabledOrientation bit, ScriptingBool value)
{
    GetScreenManager().SetIsOrientationEnabled(bit, value != 0);
}

ScriptingResolution ResolutionToScripting(const Resolution& resolution)
{
    // The braces fill by position, so the order width, height, refresh rate has to stay in step
    // with ScriptingResolution.
    return ScriptingResolution{resolution.width, resolution.height, resolution.refreshRate};
}

// ---- LightmapSettings ----

// The managed LightmapData class and its two texture fields; null when the
// engine assembly does not declare them.
struct LightmapDataClass
{
    // Doubles as the validity flag: FindLightmapDataClass leaves it set only when both fields were
    // found as well, so callers test this one pointer before using the other two.
    MonoClass* klass = nullptr;
    MonoClassField* lightmap = nullptr;
    MonoClassField* indirectLightmap = nullptr;
};

LightmapDataClass FindLightmapDataClass()
{
    LightmapDataClass result;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return result;
    result.klass = manager->GetMonoClassWithAssemblyName("LightmapData", "VezodEngine", "VezodEngine.dll");
    if (result.klass == nullptr)
        return result;
    result.lightmap = mono_class_get_field_from_name(result.klass, "m_Lightmap");
    result.indirectLightmap = mono_class_get_field_from_name(result.klass, "m_IndirectLightmap");
    // One missing field invalidates the whole result. Without this, callers that check klass alone
    // would go on to read or write through a null field.
    if (result.lightmap == nullptr || result.indirectLightmap == nullptr)
        result.klass = nullptr;
    return result;
}

// Returns true when the caller has to stop. The exception is only left pending and control comes
// back here, so the caller must return by itself.
bool ReportMissingLightmapData(const LightmapDataClass& data)
{
    if (data.klass != nullptr)
        return false;
    Scripting::SetPendingMonoException("The engine assembly declares no LightmapData with m_Lightmap and m_IndirectLightmap fields");
    return true;
}

MonoObject* LightmapObjectField(MonoObject* object, MonoClassField* field)
{
    MonoObject* value = nullptr;
    // For a field of reference type Mono copies the reference into the given address, hence the
    // address of a local pointer. Writing such a field with mono_field_set_value takes the object
    // itself instead.
    mono_field_get_value(object, field, &value);
    return value;
}

// The instance ID of the native object behind a wrapper; 0 for a null
// reference or a destroyed object.
int LightmapTextureInstanceID(MonoObject* wrapper)
{
    Object* object = Bindings::CachedPtrOf(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Textures are kept by instance ID, not by pointer; a null reference or destroyed texture becomes
// ID 0. Only these two members are written, so any other member of the native entry keeps the
// value the caller gave it.
void LightmapDataToCpp(const LightmapDataClass& data, MonoObject* managed, LightmapData& native)
{
    native.m_Lightmap = PPtr<Object>(LightmapTextureInstanceID(LightmapObjectField(managed, data.lightmap)));
    native.m_IndirectLightmap = PPtr<Object>(LightmapTextureInstanceID(LightmapObjectField(managed, data.indirectLightmap)));
}

MonoObject* LightmapWrapperOfInstanceID(int instanceID)
{
    // An empty slot, ID 0, becomes a null managed reference without any lookup, mirroring the 0
    // that LightmapTextureInstanceID gives for null.
    return instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
}

// ---- LightProbes ----

LightProbes* ResolveLightProbes(const ReadOnlyScriptingObjectOfType<Object>& self)
{
    Object* object = self.GetPtr();
    // The wrapper is typed only as Object, so the class ID is checked before the static_cast
    // below. A null, destroyed or wrongly typed object all end in the same pending null exception,
    // and callers must return as soon as they get nullptr.
    if (object == nullptr || !object->IsDerivedFrom(kLightProbesClassID))
    {
        Bindings::SetPendingNullExceptionObject();
        return nullptr;
    }
    return static_cast<LightProbes*>(object);
}

MonoClass* ScreenCommonClass(MonoClass* CommonScriptingClasses::*member)
{
    return GetScriptingManager().GetCommonClasses().*member;
}

// Copies the elements as raw bytes in one block, so T must have exactly the layout and size of
// elementClass's value type and hold no managed references. Three elements of 12 bytes, for
// example, are one copy of 36 bytes.
template<class T>
MonoArray* CopyToScreenScriptingArray(MonoClass* elementClass, const T* values, size_t count)
{
    MonoArray* array = scripting_array_new(elementClass, static_cast<int>(sizeof(T)), count);
    // With no elements there is no element 0 to take the address of, and the source pointer may be
    // null. The caller still gets an empty array, not null.
    if (array != nullptr && count != 0)
        std::memcpy(scripting_array_element_ptr(array, 0, static_cast<int>(sizeof(T))), values, count * sizeof(T));
    return array;
}
}  // namespace

// ---------------------------------------------------------------------------
// Screen

MonoArray* Screen_Get_Custom_PropResolutions()
{
    std::vector<Resolution> resolutions = GetScreenManager().GetResolutions(0, false);
    // Converted to the scripting struct first, because the helper below copies bytes and its
    // source must already have the managed layout.
    std::vector<ScriptingResolution> copies;
    copies.reserve(resolutions.size());
    for (const Resolution& resolution : resolutions)
        copies.push_back(ResolutionToScripting(resolution));
    return CopyToScreenScriptingArray(ScreenCommonClass(&CommonScriptingClasses::resolution), copies.data(), copies.size());
}

ScriptingResolution Screen_Get_Custom_PropCurrentResolution()
{
    return ResolutionToScripting(GetScreenManager().GetCurrentResolution());
}

void Screen_CUSTOM_SetResolution(int width, int height, ScriptingBool fullscreen, int preferredRefreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullscreen != 0, preferredRefreshRate);
}

int Screen_Get_Custom_PropWidth()
{
    return GetScreenManager().GetWidth();
}

int Screen_Get_Custom_PropHeight()
{
    return GetScreenManager().GetHeight();
}

float Screen_Get_Custom_PropDpi()
{
    return GetScreenManager().GetDPI();
}

ScriptingBool Screen_Get_Custom_PropFullScreen()
{
    return Bindings::ToScripting(GetScreenManager().IsFullScreen());
}

void Screen_Set_Custom_PropFullScreen(ScriptingBool value)
{
    // Compared with what is already asked for, so an unchanged state makes no
    // request that would switch the mode again.
    ScreenManager& screen = GetScreenManager();
    // Three states: -1 means nothing is asked for and the actual state decides, 1 means full
    // screen, anything else windowed. If the screen is windowed but full screen is already
    // requested, setting true does nothing, while setting false issues a new request.
    const int requested = screen.GetRequestedFullscreen();
    const bool current = requested != -1 ? requested == 1 : screen.IsFullScreen();
    if ((value != 0) != current)
        screen.RequestSetFullscreen(value != 0);
}

ScriptingBool Screen_Get_Custom_PropAutorotateToPortrait()
{
    return Bindings::ToScripting(OrientationEnabled(kAutorotateToPortrait));
}

void Screen_Set_Custom_PropAutorotateToPortrait(ScriptingBool value)
{
    EnableOrientation(kAutorotateToPortrait, value);
}

ScriptingBool Screen_Get_Custom_PropAutorotateToPortraitUpsideDown()
{
    return Bindings::ToScripting(OrientationEnabled(kAutorotateToPortraitUpsideDown));
}

void Screen_Set_Custom_PropAutorotateToPortraitUpsideDown(ScriptingBool value)
{
    EnableOrientation(kAutorotateToPortraitUpsideDown, value);
}

ScriptingBool Screen_Get_Custom_PropAutorotateToLandscapeLeft()
{
    return Bindings::ToScripting(OrientationEnabled(kAutorotateToLandscapeLeft));
}

void Screen_Set_Custom_PropAutorotateToLandscapeLeft(ScriptingBool value)
{
    EnableOrientation(kAutorotateToLandscapeLeft, value);
}

ScriptingBool Screen_Get_Custom_PropAutorotateToLandscapeRight()
{
    return Bindings::ToScripting(OrientationEnabled(kAutorotateToLandscapeRight));
}

void Screen_Set_Custom_PropAutorotateToLandscapeRight(ScriptingBool value)
{
    EnableOrientation(kAutorotateToLandscapeRight, value);
}

int Screen_Get_Custom_PropOrientation()
{
    return GetScreenManager().GetScreenOrientation();
}

void Screen_Set_Custom_PropOrientation(int value)
{
    GetScreenManager().RequestOrientation(static_cast<ScreenOrientation>(value));
}

int Screen_Get_Custom_PropSleepTimeout()
{
    return GetScreenManager().GetScreenTimeout();
}

void Screen_Set_Custom_PropSleepTimeout(int value)
{
    GetScreenManager().SetScreenTimeout(value);
}

// ---------------------------------------------------------------------------
// LightmapSettings

MonoArray* LightmapSettings_Get_Custom_PropLightmaps()
{
    LightmapDataClass data = FindLightmapDataClass();
    if (ReportMissingLightmapData(data))
        return nullptr;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    // Without settings the count is 0, so the script gets an empty array instead of null. The loop
    // body then never runs, which is why it can use settings unchecked.
    const size_t count = settings != nullptr ? settings->GetLightmaps().size() : 0;
    MonoArray* array = Bindings::NewScriptingClassArray(data.klass, count);
    for (size_t i = 0; i < count && array != nullptr; ++i)
    {
        MonoObject* element = Bindings::NewScriptingClassInstance(data.klass);
        // Stopping here still returns the array; the elements from this index on stay null.
        if (element == nullptr)
            break;
        // Stored in the array first, so the collector sees it while the
        // wrappers below are made.
        Bindings::SetScriptingClassArrayElement(array, i, element);
        const LightmapData& slot = settings->GetLightmaps()[i];
        mono_field_set_value(element, data.lightmap, LightmapWrapperOfInstanceID(slot.m_Lightmap.GetInstanceID()));
        mono_field_set_value(element, data.indirectLightmap, LightmapWrapperOfInstanceID(slot.m_IndirectLightmap.GetInstanceID()));
    }
    return array;
}

void LightmapSettings_Set_Custom_PropLightmaps(MonoArray* value)
{
    LightmapDataClass data = FindLightmapDataClass();
    if (ReportMissingLightmapData(data))
        return;
    // Converted whole before anything changes: a null element leaves the
    // scene's lightmaps as they were.
    const size_t count = Bindings::ScriptingArrayLength(value);
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    // Sized up front so that each managed element converts into the entry of the same index. An
    // empty input leaves this empty, and the scene's lightmaps are then replaced by none.
    lightmaps.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = nullptr;
        if (!Bindings::ScriptingClassArrayElement(value, i, element))
            return;
        LightmapDataToCpp(data, element, lightmaps[i]);
    }
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightmaps(lightmaps);
}

// A constant, independent of the mode kept in the settings. The matching setter discards its
// argument, so reading after a write still gives 0.
int LightmapSettings_Get_Custom_PropLightmapsModeLegacy()
{
    return 0;
}

void LightmapSettings_Set_Custom_PropLightmapsModeLegacy(int)
{
}

int LightmapSettings_Get_Custom_PropLightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightmapsMode() : 0;
}

void LightmapSettings_Set_Custom_PropLightmapsMode(int value)
{
    // The unsigned cast checks both bounds at once: -1 becomes 4294967295 and is refused, as is 3,
    // while 0, 1 and 2 pass.
    if (static_cast<unsigned>(value) > 2u)
    {
        Scripting::SetPendingArgumentException("Invalid value for lightmaps mode");
        return;
    }
    // Stored as it is: the lightmaps are not rebuilt.
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightmapsMode(value);
}

MonoObject* LightmapSettings_Get_Custom_PropLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? Scripting::ScriptingWrapperFor(settings->GetLightProbes()) : nullptr;
}

void LightmapSettings_Set_Custom_PropLightProbes(MonoObject* value)
{
    Object* probes = Bindings::CachedPtrOf(value);
    // An object of another class is treated like null: the scene's probes are cleared and no
    // exception is raised, unlike in the LightProbes members that go through ResolveLightProbes.
    if (probes != nullptr && !probes->IsDerivedFrom(kLightProbesClassID))
        probes = nullptr;
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetLightProbes(probes);
}

void LightmapSettings_CUSTOM_Reset()
{
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
    {
        settings->Reset();
        // Has to follow Reset, so that the awake step works from the reset values and not the
        // earlier ones.
        settings->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
}

// ---------------------------------------------------------------------------
// LightProbes

void LightProbes_CUSTOM_INTERNAL_CALL_GetInterpolatedProbe(Vector3f& position, MonoObject* renderer, SphericalHarmonicsL2& probe)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    // Without settings or probes the caller's output is left untouched, so it keeps whatever it
    // held before the call.
    if (probes == nullptr)
        return;
    // The renderer only names the cell the search starts from.
    Object* start = Bindings::CachedPtrOf(renderer);
    // A renderer argument of some other class is dropped, not reported; the interpolation still
    // runs, just without a starting object.
    if (start != nullptr && !start->IsDerivedFrom(kRendererClassID))
        start = nullptr;
    probes->GetInterpolatedLightProbe(position, start, probe);
}

MonoArray* LightProbes_Get_Custom_PropPositions(ReadOnlyScriptingObjectOfType<Object> self)
{
    LightProbes* probes = ResolveLightProbes(self);
    if (probes == nullptr)
        return nullptr;
    const dynamic_array<Vector3f>& positions = probes->GetLightProbeData().m_Positions;
    // The script receives a copy: changing its elements does not move the probes.
    return CopyToScreenScriptingArray(ScreenCommonClass(&CommonScriptingClasses::vector3), positions.data(), positions.size());
}

MonoArray* LightProbes_Get_Custom_PropBakedProbes(ReadOnlyScriptingObjectOfType<Object> self)
{
    LightProbes* probes = ResolveLightProbes(self);
    if (probes == nullptr)
        return nullptr;
    const dynamic_array<SphericalHarmonicsL2>& coefficients = probes->GetBakedCoefficients();
    return CopyToScreenScriptingArray(ScreenCommonClass(&CommonScriptingClasses::sphericalHarmonicsL2), coefficients.data(), coefficients.size());
}

void LightProbes_Set_Custom_PropBakedProbes(ReadOnlyScriptingObjectOfType<Object> self, MonoArray* value)
{
    LightProbes* probes = ResolveLightProbes(self);
    if (probes == nullptr)
        return;
    const size_t count = Bindings::ScriptingArrayLength(value);
    // The length must match exactly, and the check comes before any change: for 8 probes, an array
    // of 7 or 9 raises and the old coefficients stay.
    if (count != static_cast<size_t>(probes->GetNumProbes()))
    {
        Scripting::SetPendingArgumentException("Coefficients array must have the same amount of elements as the probe count.");
        return;
    }
    // The elements are read in place from the managed array, so the managed struct must match
    // SphericalHarmonicsL2 byte for byte. With no probes and an empty array, null and 0 are passed
    // on.
    const auto* coefficients = count != 0
        ? reinterpret_cast<const SphericalHarmonicsL2*>(scripting_array_element_ptr(value, 0, static_cast<int>(sizeof(SphericalHarmonicsL2))))
        : nullptr;
    probes->SetBakedCoefficients(coefficients, static_cast<int>(count));
}

int LightProbes_Get_Custom_PropCount(ReadOnlyScriptingObjectOfType<Object> self)
{
    LightProbes* probes = ResolveLightProbes(self);
    // The 0 for an unusable object comes with a pending exception, so it is not a real count; a
    // valid object with no probes gives 0 without one.
    return probes != nullptr ? probes->GetNumProbes() : 0;
}

int LightProbes_Get_Custom_PropCellCount(ReadOnlyScriptingObjectOfType<Object> self)
{
    LightProbes* probes = ResolveLightProbes(self);
    // Counts the entries of the tetrahedra list, which is separate from the number of probes.
    return probes != nullptr ? static_cast<int>(probes->GetLightProbeData().m_Tetrahedralization.m_Tetrahedra.size()) : 0;
}

// ---------------------------------------------------------------------------
// GeometryUtility

void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, Matrix4x4f& worldToProjectionMatrix)
{
    // Six planes are written: a shorter array is refused before any write.
    const size_t length = Bindings::ScriptingArrayLength(planes);
    if (length < kFrustumPlaneCount)
    {
        Scripting::SetPendingArgumentException("The planes array must hold at least %d planes; it holds %d", kFrustumPlaneCount,
                                               static_cast<int>(length));
        return;
    }
    // Writes straight into the managed array's storage, so the script sees the planes without a
    // copy back. This relies on the managed and native Plane having the same layout.
    ExtractProjectionPlanes(worldToProjectionMatrix, reinterpret_cast<Plane*>(scripting_array_element_ptr(planes, 0, static_cast<int>(sizeof(Plane)))));
}

ScriptingBool GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, AABB& bounds)
{
    const size_t length = Bindings::ScriptingArrayLength(planes);
    // Any length is accepted here, not just six: the test gets the actual count. An empty array
    // has no first element to address, so it is passed as null with 0.
    const Plane* first = length != 0 ? reinterpret_cast<const Plane*>(scripting_array_element_ptr(planes, 0, static_cast<int>(sizeof(Plane)))) : nullptr;
    return Bindings::ToScripting(TestPlanesAABB(first, static_cast<int>(length), bounds));
}
