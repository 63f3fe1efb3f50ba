/*
 * Translates a former shader name into its current one by searching two constant tables. The first
 * lists names that only gained a prefix, so the result is built from the name itself; the second
 * holds explicit pairs for the rest. The search is linear and keeps no mutable state, and a name
 * found in neither table yields an empty string.
 */
#include "Runtime/Shading/FormerShaderNames.h"

namespace Rizuzev
{
    namespace
    {
        // Former names now kept under "Legacy Shaders/" with the same rest.
        const char* const kMovedToLegacy[] = {
            "Diffuse", "Bumped Specular", "Bumped Diffuse", "VertexLit", "Parallax Specular", "Parallax Diffuse", "Specular",
            "Diffuse Detail", "Decal", "Reflective/Bumped Diffuse", "Reflective/VertexLit", "Reflective/Parallax Specular",
            "Reflective/Parallax Diffuse", "Reflective/Specular", "Reflective/Diffuse", "Reflective/Bumped VertexLit",
            "Reflective/Bumped Specular", "Reflective/Bumped Unlit", "Self-Illumin/Bumped Diffuse", "Self-Illumin/Parallax Specular",
            "Self-Illumin/Parallax Diffuse", "Self-Illumin/Specular", "Self-Illumin/Diffuse", "Self-Illumin/Bumped Specular",
            "Self-Illumin/VertexLit", "Transparent/Bumped Diffuse", "Transparent/VertexLit", "Transparent/Parallax Specular",
            "Transparent/Parallax Diffuse", "Transparent/Specular", "Transparent/Diffuse", "Transparent/Bumped Specular",
            "Transparent/Cutout/VertexLit", "Transparent/Cutout/Soft Edge Unlit", "Transparent/Cutout/Specular",
            "Transparent/Cutout/Diffuse", "Transparent/Cutout/Bumped Specular", "Transparent/Cutout/Bumped Diffuse",
            "Lightmapped/Diffuse", "Lightmapped/Specular", "Lightmapped/Bumped Diffuse", "Lightmapped/Bumped Specular",
            "Lightmapped/VertexLit", "Diffuse Fast",
        };
        // Each pair is {former, current}. The leading space in some former names is part of the
        // key: " Glossy" is found, "Glossy" is not. No current name is itself a former name in
        // either table, so one lookup gives the final answer; keep that true when adding pairs,
        // since results are not looked up again.
        const char* const kRenamed[][2] = {
            {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
            {"RenderFX/Skybox", "Skybox/6 Sided"},
            {" VertexLit", "Legacy Shaders/VertexLit"},
            {" Diffuse", "Legacy Shaders/Diffuse"},
            {" Glossy", "Legacy Shaders/Specular"},
            {" Bumped", "Legacy Shaders/Bumped Diffuse"},
            {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
            {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
            {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
            {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
            {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
            {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
            {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
            {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
            {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
            {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
            {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
            {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
            {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
            {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
            {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
            {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
            {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
            {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
            {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
            {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
            {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
            {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
            {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
            {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
            {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
            {" Decal", "Legacy Shaders/Decal"},
            {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
            {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        };

        const int kMovedCount = sizeof(kMovedToLegacy) / sizeof(kMovedToLegacy[0]);
        // Dividing by the size of a whole row, which is two pointers, counts pairs and not
        // strings. Both counts follow their tables when entries are added, but this works only
        // while the tables are true arrays, not pointers.
        const int kRenamedCount = sizeof(kRenamed) / sizeof(kRenamed[0]);
    }

    // Matches the whole name exactly, including case and spaces. "Decal" gives "Legacy
    // Shaders/Decal", while "decal" and the already current "Legacy Shaders/Decal" give an empty
    // string, so a caller must test for empty before using the result.
    std::string FindCurrentShaderName(const std::string& formerName)
    {
        for (int i = 0; i < kMovedCount; ++i)
            if (formerName == kMovedToLegacy[i])
                return std::string("Legacy Shaders/") + kMovedToLegacy[i];
        // No former name stands in both tables, so the order of the two loops does not affect the
        // result. A name added to both would take the prefixed form from the first loop.
        for (int i = 0; i < kRenamedCount; ++i)
            if (formerName == kRenamed[i][0])
                return kRenamed[i][1];
        // Empty is unambiguous as "no replacement", because no entry maps to an empty name.
        return std::string();
    }

    int GetFormerShaderNameCount()
    {
        // Counts former names, not distinct current ones: "Diffuse" and " Diffuse" both lead to
        // "Legacy Shaders/Diffuse" and count as two.
        return kMovedCount + kRenamedCount;
    }
}
