// Shader replacement and depth passes: drawing a set of objects without the
// lit paths, either each with the subshader of a replacement shader chosen by
// a tag (the depth-normals texture), or each opaque one once with its
// shadow-caster pass (depth textures). Both work over a camera's visible nodes
// or over a render-loop queue; the records are sorted by a packed key and
// drawn with the render manager's current camera's view. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"

class Shader;
struct RenderObjectData;
struct ShaderReplaceData;
struct VisibleNode;
namespace Vezod
{
class Material;
}
namespace Rizuzev
{
class ShaderPassContext;
}

// Without a replacement: the shader's active subshader. With one and no tag
// (negative ID): 0. Otherwise the replacement's first subshader whose tag has
// the object's value (tagValue, or the shader's own when tagValue is
// negative), or -1 when none has it or the object's shader has no value.
int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacement, int tagID, int tagValue);

struct RODataReplacement
{
    // Bits 27-31 subshader, 19-26 low byte of the static batch index, 9-18 the
    // top 10 bits of the depth float, 4-8 bits 1-5 of the material's ID.
    uint32_t sortKey;
    int32_t subShaderIndex;
    Vezod::Material* material;
    VisibleNode* visibleNode;
    Shader* shader;
    int32_t materialIndex;
    uint32_t layeringKey;
    int16_t distanceSortPriority;
};

uint32_t MakeReplacementSortKey(int subShaderIndex, uint32_t staticBatchIndex, float depth, int materialInstanceID);
bool ROSorterReplacement(const RODataReplacement& a, const RODataReplacement& b);
bool ROSorterDepthPass(const RODataReplacement& a, const RODataReplacement& b);

// Appends a depth-pass record unless the material is missing or transparent,
// has no subshader under the replacement, or its shader has no shadow caster.
void AddDepthPassObject(dynamic_array<RODataReplacement>& records, Vezod::Material* material, const ShaderReplaceData& replace, float depth,
                        VisibleNode* node, int materialIndex, uint32_t staticBatchIndex, uint32_t layeringKey);

void RenderSceneShaderReplacement(dynamic_array<VisibleNode>& nodes, Shader* replacement, const std::string& tag,
                                  Rizuzev::ShaderPassContext& context);
void RenderSceneShaderReplacement(dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace, Rizuzev::ShaderPassContext& context);
void RenderSceneShaderReplacement(const dynamic_array<RenderObjectData>& objects, Shader* replacement, const std::string& tag,
                                  Rizuzev::ShaderPassContext& context);
void RenderSceneDepthPass(dynamic_array<VisibleNode>& nodes, const ShaderReplaceData& replace, bool staticOnlyBatching,
                          Rizuzev::ShaderPassContext& context);
void RenderSceneDepthPass(const dynamic_array<RenderObjectData>& objects, const ShaderReplaceData& replace, bool staticOnlyBatching,
                          Rizuzev::ShaderPassContext& context);

// Sort and draw.
void PerformRenderingReplacement(dynamic_array<RODataReplacement>& records, Rizuzev::ShaderPassContext& context);
void PerformRenderingDepthPass(dynamic_array<RODataReplacement>& records, bool staticOnlyBatching, Rizuzev::ShaderPassContext& context);
