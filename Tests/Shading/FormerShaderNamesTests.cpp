/*
 * Checks the lookup from former shader names to current ones with a table of pairs, then the size
 * of the whole mapping. Two former names may share a current one, as "Diffuse Fast" and " Diffuse
 * (fast)" do.
 */
#include <gtest/gtest.h>

#include "Runtime/Shading/FormerShaderNames.h"

TEST(FormerShaderNames, FormerNamesGiveTheCurrentOnes)
{
    const struct
    {
        const char* former;
        const char* current;
    } cases[] = {
        {"RenderFX/Skybox", "Skybox/6 Sided"},
        {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
        {"Diffuse", "Legacy Shaders/Diffuse"},
        {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},   // the leading space is part of the name
        {" Glossy", "Legacy Shaders/Specular"},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        // Exact and case-sensitive; current names are not former ones.
        {"diffuse", ""},
        {"Glossy", ""},
        {"RenderFX/Skybox ", ""},
        {"Skybox/6 Sided", ""},
        {"Legacy Shaders/Diffuse", ""},
        {"", ""},
    };
    // The message puts the former name in quotes so that a leading or trailing space shows in a
    // failure.
    for (const auto& c : cases)
        EXPECT_EQ(c.current, Rizuzev::FindCurrentShaderName(c.former)) << "'" << c.former << "'";
    // Adding or removing a former name changes this total.
    EXPECT_EQ(78, Rizuzev::GetFormerShaderNameCount());
}
