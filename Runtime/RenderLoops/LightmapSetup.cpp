/*
 * Turns an object's static and dynamic lightmap indices into shader keywords and texture bindings,
 * and writes the frame's two decode vectors. Both per-object entry points end in one shared
 * routine, which settles the directional, static and dynamic keyword groups in that order and
 * binds the matching textures. The keywords live in the shared pass context and the textures in
 * the device's built-in parameter values, so what one object sets stays in force until a later
 * call changes it. Keyword indices and texture slots are looked up on first use and then kept.
 */
#include "Runtime/RenderLoops/LightmapSetup.h"

#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightmapSettings.h"

namespace
{
struct LightmapKeywords
{
    int off = keywords::Create("LIGHTMAP_OFF");
    int on = keywords::Create("LIGHTMAP_ON");
    int dirOff = keywords::Create("DIRLIGHTMAP_OFF");
    int dirCombined = keywords::Create("DIRLIGHTMAP_COMBINED");
    int dirSeparate = keywords::Create("DIRLIGHTMAP_SEPARATE");
    int dynamicOff = keywords::Create("DYNAMICLIGHTMAP_OFF");
    int dynamicOn = keywords::Create("DYNAMICLIGHTMAP_ON");
};

// A function-local static, so the keywords are created by the first object that needs them and not
// while globals are being initialized.
const LightmapKeywords& Keywords()
{
    static const LightmapKeywords s_Keywords;
    return s_Keywords;
}

// The built-in texture slots, by name, looked up once.
struct LightmapSlots
{
    int lightmap = Slot("vezod_Lightmap");
    int indirect = Slot("vezod_LightmapInd");
    int dynamic = Slot("vezod_DynamicLightmap");
    int directionality = Slot("vezod_DynamicDirectionality");
    int normal = Slot("vezod_DynamicNormal");

    // A name that is not a built-in texture gives -1, which Bind then skips.
    static int Slot(const char* name)
    {
        int index = -1;
        return IsTexEnvBuiltinParam(name, &index) ? index : -1;
    }
};

const LightmapSlots& Slots()
{
    static const LightmapSlots s_Slots;
    return s_Slots;
}

// Two index values mean "no static lightmap". The dynamic index is compared with kNone alone.
bool IsNone(uint16_t index)
{
    return index == LightmapIndices::kNone || index == LightmapIndices::kReserved;
}

// A null values pointer (no device) or a slot out of range leaves the old binding in place.
void Bind(BuiltinShaderParamValues* values, int slot, TextureID texture)
{
    if (values != nullptr && slot >= 0 && slot < kShaderTexEnvCount)
        values->GetWritableTexEnvParam(slot).SetTextureInfo(texture, kTexDim2D, nullptr, -1);
}

// Leaves exactly one keyword of the group enabled. The others are disabled first, so whatever the
// previous object chose cannot stay on beside the new choice.
void Choose(ShaderKeywordSet& set, int chosen, std::initializer_list<int> group)
{
    for (int index : group)
        if (index != chosen)
            set.Disable(index);
    set.Enable(chosen);
}

// Settings may be null: no tables, lightmaps mode 0.
void SetupObjectLightmapsImpl(const LightmapSettings* settings, const LightmapIndices& indices)
{
    if (Rizuzev::g_SharedPassContext == nullptr)
        return;
    const LightmapKeywords& k = Keywords();
    ShaderKeywordSet& set = Rizuzev::g_SharedPassContext->GetKeywords();
    GfxDevice* device = GetUncheckedGfxDevice();
    BuiltinShaderParamValues* values = device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
    const int mode = settings != nullptr ? settings->GetLightmapsMode() : 0;
    const bool legacy = settings != nullptr && settings->GetGIWorkflowMode() == LightmapSettings::kGIWorkflowLegacy;
    const bool noStatic = IsNone(indices.staticIndex);
    const bool noDynamic = indices.dynamicIndex == LightmapIndices::kNone;

    // A directional variant needs at least one lightmap and a workflow other than the legacy one.
    // With mode 1, an object with only a static index gets DIRLIGHTMAP_COMBINED, and one with
    // neither index gets DIRLIGHTMAP_OFF.
    int directional = k.dirOff;
    if (!(noStatic && noDynamic) && !legacy)
        directional = mode == 2 ? k.dirSeparate : mode == 1 ? k.dirCombined : k.dirOff;
    Choose(set, directional, {k.dirOff, k.dirCombined, k.dirSeparate});

    if (noStatic)
        Choose(set, k.off, {k.off, k.on});
    else
    {
        Choose(set, k.on, {k.off, k.on});
        static const LightmapSettings::LightmapTextureIDs kZeroPair;
        const LightmapSettings::LightmapTextureIDs& pair = settings != nullptr ? settings->GetLightmapTexture(indices.staticIndex) : kZeroPair;
        const LightmapSlots& slots = Slots();
        Bind(values, slots.lightmap, pair.first);
        Bind(values, slots.indirect, pair.second);
    }

    if (noDynamic)
    {
        Choose(set, k.dynamicOff, {k.dynamicOff, k.dynamicOn});
        // The dynamic textures of an earlier object stay bound here; only the keyword tells the
        // two cases apart.
        return;
    }
    Choose(set, k.dynamicOn, {k.dynamicOff, k.dynamicOn});
    static const RealtimeLightmapIDData kZeroEntry{};
    const RealtimeLightmapIDData& entry = settings != nullptr ? settings->GetDynamicGILightmapTexture(indices.dynamicIndex) : kZeroEntry;
    const LightmapSlots& slots = Slots();
    Bind(values, slots.dynamic, entry.lightmap);
    // Mode 1 binds the atlas and its directionality; mode 2 adds the normals; mode 0 binds the
    // atlas alone.
    if (mode != 0)
        Bind(values, slots.directionality, entry.directionality);
    if (mode == 2)
        Bind(values, slots.normal, entry.normal);
}
}  // namespace

void SetupLightmaps(const LightmapSettings& settings, Rizuzev::ShaderPassContext& context)
{
    static const Rizuzev::FastPropertyName kDecode(Rizuzev::GetFastPropertyIndexByName("vezod_Lightmap_HDR"));
    static const Rizuzev::FastPropertyName kRealtimeDecode(Rizuzev::GetFastPropertyIndexByName("vezod_DynamicLightmap_HDR"));
    context.GetProperties().SetVector(kDecode, settings.GetLightmapDecodeValues());
    context.GetProperties().SetVector(kRealtimeDecode, settings.GetRealtimeLightmapDecodeValues());
}

void SetupObjectLightmaps(const LightmapSettings& settings, const LightmapIndices& indices)
{
    SetupObjectLightmapsImpl(&settings, indices);
}

void SetupObjectLightmapsForDraw(uint32_t packedLightmapIndex)
{
    // Splits the word by halves: 0x00050002 gives static index 2 and dynamic index 5.
    LightmapIndices indices;
    indices.staticIndex = static_cast<uint16_t>(packedLightmapIndex & 0xFFFF);
    indices.dynamicIndex = static_cast<uint16_t>(packedLightmapIndex >> 16);
    SetupObjectLightmapsImpl(GetLightmapSettingsPtr(), indices);
}

void SetupLightmapsForFrame(Rizuzev::ShaderPassContext& context)
{
    // Without settings the decode vectors keep their earlier values.
    if (const LightmapSettings* settings = GetLightmapSettingsPtr())
        SetupLightmaps(*settings, context);
}
