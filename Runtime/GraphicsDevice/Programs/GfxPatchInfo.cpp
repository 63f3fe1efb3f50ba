/*
 * Keeps, by kind of value, the places in recorded bytes that a replay has to fill again, and
 * prepares texture entries for recording. AddPatchableTexEnv looks a texture up, writes its entry
 * into the recorded bytes, and adds a patch depending on where the lookup found it. Patch offsets
 * count from the start of the recorded bytes, so the lists belong to one recording until Reset
 * empties them.
 */
#include "Runtime/GraphicsDevice/Programs/GfxPatchInfo.h"

#include <cstring>

#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"

GfxPatchInfo::GfxPatchInfo()
{
}

void GfxPatchInfo::Reset()
{
    for (dynamic_array<GfxPatch>& list : patches)
        list.resize_uninitialized(0);
}

uint32_t GfxPatchInfo::GetTotalCount() const
{
    size_t total = 0;
    for (const dynamic_array<GfxPatch>& list : patches)
        total += list.size();
    return static_cast<uint32_t>(total);
}

bool GfxPatchInfo::AddPatchableTexEnv(Rizuzev::FastPropertyName name, int textureIndex, int samplerIndex, TextureDimension dimension,
                                      GfxTextureParam* destination, Vector4f* scaleOffset, const void* bufferStart, const Rizuzev::PropertySheet* sheet,
                                      const Rizuzev::ShaderPassContext& context)
{
    Rizuzev::shaderprops::PropertyLocation location;
    Rizuzev::TexEnv* environment = Rizuzev::shaderprops::GetTexEnv(sheet, context, name, dimension, location);
    // The destination lies inside a packed value buffer and need not be aligned.
    GfxTextureParam entry;
    // The entry is filled even when the texture was found nowhere, so the lookup has to return an
    // environment in that case too.
    environment->PrepareData(textureIndex, samplerIndex, &entry);
    memcpy(static_cast<void*>(destination), &entry, sizeof(entry));
    if (scaleOffset)
        *scaleOffset = environment->GetShaderScaleOffset();
    // For any other location no patch is added, and the entry written above stays as recorded.
    if (location.kind == Rizuzev::shaderprops::kLocationGlobal || location.kind == Rizuzev::shaderprops::kLocationBuiltin)
    {
        const int32_t patchName = location.kind == Rizuzev::shaderprops::kLocationBuiltin
                                      ? static_cast<int32_t>(static_cast<uint32_t>(location.index) | Rizuzev::FastPropertyName::kBuiltinTexEnvTag)
                                      : name.index;
        // The destination must lie in the buffer that begins at bufferStart; an entry 48 bytes
        // into it gets offset 48.
        const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(destination) - static_cast<const uint8_t*>(bufferStart));
        patches[kGfxPatchTexture].push_back(GfxPatch{location.index, patchName, offset, textureIndex, samplerIndex});
    }
    return location.kind != Rizuzev::shaderprops::kLocationNotFound;
}
