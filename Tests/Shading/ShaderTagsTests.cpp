// The tag registry: the twelve fixed texts, case-insensitive lookups that keep
// the first spelling, dense IDs for new texts, the reverse lookup.
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Shading/ShaderTags.h"

namespace
{
    // Each test starts from a registry holding only the fixed texts.
    class ShaderTags : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            shadertag::Cleanup();
            shadertag::Initialize();
        }
    };
}

TEST_F(ShaderTags, FixedTextsInAnyCase)
{
    const struct
    {
        const char* text;
        int id;
    } cases[] = {
        {"LightMode", 0}, {"lightmode", 0}, {"LIGHTMODE", 0}, {"ShadowCaster", 1}, {"shadowcollector", 2}, {"VERTEX", 3}, {"vertexlm", 4},
        {"VertexLMRGBM", 5}, {"TRUE", 6}, {"True", 6}, {"Queue", 7}, {"RequireOptions", 8}, {"ForceNoShadowCasting", 9},
        {"IgnoreProjector", 10}, {"ShadowSupport", 11},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shadertag::GetShaderTagID(c.text), c.id) << c.text;
    // The first spelling stays.
    EXPECT_EQ(shadertag::GetShaderTagName(0), "LIGHTMODE");
    EXPECT_EQ(shadertag::GetShaderTagName(3), "Vertex");
    EXPECT_EQ(shadertag::GetShaderTagName(6), "true");
}

TEST_F(ShaderTags, NewTextsTakeTheNextIDsWhateverTheirCase)
{
    EXPECT_EQ(shadertag::GetShaderTagID("RenderType"), 12);
    EXPECT_EQ(shadertag::GetShaderTagID("OPAQUE"), 13);
    EXPECT_EQ(shadertag::GetShaderTagID("rendertype"), 12);
    EXPECT_EQ(shadertag::GetShaderTagID("Opaque"), 13);
    EXPECT_EQ(shadertag::GetShaderTagName(12), "RenderType");
    EXPECT_EQ(shadertag::GetShaderTagName(13), "OPAQUE");
    // Only letters fold: "_" and "-" stay different, and so do texts of other lengths.
    EXPECT_EQ(shadertag::GetShaderTagID("Render_Type"), 14);
    EXPECT_EQ(shadertag::GetShaderTagID("Render-Type"), 15);
    EXPECT_EQ(shadertag::GetShaderTagID("RenderTypes"), 16);
    EXPECT_EQ(shadertag::GetShaderTagID(""), 17);
}

TEST_F(ShaderTags, UnknownIDsHaveNoText)
{
    for (int id : {-1, 12, 1000})
        EXPECT_EQ(shadertag::GetShaderTagName(id), "<unknown tag>") << id;
}
