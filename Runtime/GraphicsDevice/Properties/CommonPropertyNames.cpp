#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

namespace Rizuzev
{
    namespace CommonPropertyNames
    {
        // Names the light, camera, terrain, tree, wind, UI and post-processing code
        // make during static construction. Their order fixes their plain values
        // (the index here), which those owners may compare against directly, so it
        // never changes; none may be a built-in parameter name (those take no
        // plain value).
        const char* const kNames[kCommonPropertyNameCount] = {
            "_MainTex", "_LightPos", "_LightDir", "_LightColor", "_LightTexture0", "_LightBuffer", "_LightAsQuad", "_StencilNonBackground",
            "_ShadowMapTexture", "_CameraDepthTexture", "_CameraNormalsTexture", "_CameraReflectionsTexture", "_CameraGBufferTexture0",
            "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3", "_SrcBlend", "_DstBlend", "_CameraDepthNormalsTexture",
            "_Reflection", "_Texel", "_Level", "_Scale", "_Radius", "_TexA", "_TexB", "_value", "_FlareTexture", "vezod_Lightmap_HDR",
            "vezod_DynamicLightmap_HDR", "_LightTextureB0", "_HaloFalloff", "_ShadowProjectionParams", "_ST_WindVector", "_ST_WindGlobal",
            "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip", "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
            "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch",
            "_ST_WindFrondRipple", "_ST_WindAnimation", "_WindEnabled", "_AlphaTex", "_AlphaSplitEnabled", "_MainTex_TexelSize", "_BumpMap", "_Cutoff",
            "_Shininess", "_BillboardTangent", "_BillboardNormal", "_CameraXZAngle", "_TreeInfo0", "_TreeInfo1", "_TreeInfo2", "_TreeInfo3",
            "_TreeSize0", "_TreeSize1", "_TreeSize2", "_TreeSize3", "_ImageTexCoords0", "_ImageTexCoords1", "_ImageTexCoords2", "_ImageTexCoords3",
            "_ImageTexCoords4", "_ImageTexCoords5", "_ImageTexCoords6", "_ImageTexCoords7", "_ImageTexCoords8", "_ImageTexCoords9", "_ImageTexCoords10",
            "_ImageTexCoords11", "_ImageTexCoords12", "_ImageTexCoords13", "_ImageTexCoords14", "_ImageTexCoords15", "_ImageTexCoords16",
            "_ImageTexCoords17", "_ImageTexCoords18", "_ImageTexCoords19", "_ImageTexCoords20", "_ImageTexCoords21", "_ImageTexCoords22",
            "_ImageTexCoords23", "_ImageTexCoords24", "_ImageTexCoords25", "_ImageTexCoords26", "_ImageTexCoords27", "_ImageTexCoords28",
            "_ImageTexCoords29", "_ImageTexCoords30", "_ImageTexCoords31", "_EmissionColor", "_GrabTexture", "_maxDistanceSqr", "_CameraPosition",
            "_WaveAndDistance", "_WavingTint", "_CameraRight", "_CameraUp", "_Control", "_SpecColor", "_Smoothness", "_SpecularTex", "_MetallicTex",
            "_Splat0", "_Splat1", "_Splat2", "_Splat3", "_Normal0", "_Normal1", "_Normal2", "_Normal3", "_Specular0", "_Specular1", "_Specular2",
            "_Specular3", "_Metallic0", "_Metallic1", "_Metallic2", "_Metallic3", "_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3",
            "_Wind", "_WindQuality", "_TerrainTreeLightDirections0", "_TerrainTreeLightDirections1", "_TerrainTreeLightDirections2",
            "_TerrainTreeLightDirections3", "_TerrainTreeLightColors0", "_TerrainTreeLightColors1", "_TerrainTreeLightColors2",
            "_TerrainTreeLightColors3", "_TextureSampleAdd", "_UseClipRect", "_ClipRect", "vezod_OneOverOutputBoost", "vezod_MaxOutputValue",
            "vezod_UseLinearSpace"
        };
    }
}
