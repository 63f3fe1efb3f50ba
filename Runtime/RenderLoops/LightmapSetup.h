// Lightmap set-up of the draws: the frame's decode vectors, and per object the
// lightmap keywords of the shared pass context and the lightmap textures bound
// to the device's built-in lightmap slots. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Lighting/LightmapServices.h"

class LightmapSettings;
namespace Rizuzev
{
class ShaderPassContext;
}

// "vezod_Lightmap_HDR" and "vezod_DynamicLightmap_HDR" in the context's sheet.
void SetupLightmaps(const LightmapSettings& settings, Rizuzev::ShaderPassContext& context);
// The keywords "LIGHTMAP_*", "DIRLIGHTMAP_*" and "DYNAMICLIGHTMAP_*" of the
// shared pass context from the object's indices and the lightmaps mode, and
// its static pair and realtime atlas bound to "vezod_Lightmap",
// "vezod_LightmapInd", "vezod_DynamicLightmap", "vezod_DynamicDirectionality"
// and "vezod_DynamicNormal". An index past the tables binds the zero spare
// entry (the device's default texture).
void SetupObjectLightmaps(const LightmapSettings& settings, const LightmapIndices& indices);

// What the render paths call with a queue record's packed index word (static
// index in the low 16 bits): the scene's lightmap settings when there are
// any; without them the object draws with lightmaps off.
void SetupObjectLightmapsForDraw(uint32_t packedLightmapIndex);
void SetupLightmapsForFrame(Rizuzev::ShaderPassContext& context);
