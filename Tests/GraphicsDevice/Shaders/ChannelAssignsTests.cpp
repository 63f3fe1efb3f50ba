/*
 * Checks the record that says which shader channel feeds each vertex component. Besides the source
 * per component, the record keeps two bit masks, one of bound components and one of used channels.
 * Bind updates all three, Unbind leaves the channel mask alone, and equality takes that mask into
 * account, so the order of earlier calls can make two records differ.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Tests/Support/LogCapture.h"

TEST(ChannelAssigns, ShaderChannelNamesIgnoreCaseButNotDigits)
{
    // The first texture coordinate has no digit: texcoord is channel 3 and TexCoord1 is channel 4,
    // while TEXCOORD0 is refused. TEXCOORD4 is refused too, since channel 7 is the tangent.
    const struct
    {
        const char* name;
        int channel;
    } cases[] = {{"VERTEX", 0}, {"normal", 1}, {"Color", 2}, {"texcoord", 3}, {"TexCoord1", 4}, {"TexCoord2", 5}, {"texcoord3", 6},
                 {"tangent", 7}, {"TEXCOORD0", -1}, {"TEXCOORD4", -1}, {"COLOUR", -1}, {"", -1}, {"vertex ", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.channel, GetShaderChannelFromName(c.name)) << c.name;
    EXPECT_EQ(kShaderChannelNone, GetShaderChannelFromName(nullptr));
}

TEST(ChannelAssigns, BindingRecordsTheChannelAndBothMasks)
{
    ChannelAssigns assigns;
    EXPECT_EQ(0u, assigns.GetTargetMap());
    EXPECT_EQ(0u, assigns.GetSourceMap());
    for (int component = 0; component < kVertexCompCount; ++component)
        EXPECT_EQ(kShaderChannelNone, assigns.GetSourceForTarget(static_cast<VertexComponent>(component)));

    assigns.Bind(kShaderChannelTexCoord1, kVertexCompAttrib5);
    EXPECT_EQ(1u << kVertexCompAttrib5, assigns.GetTargetMap());
    // Each channel has the bit of its own number, so TexCoord1, channel 4, gives a mask of 16.
    EXPECT_EQ(1u << kShaderChannelTexCoord1, assigns.GetSourceMap());
    EXPECT_EQ(kShaderChannelTexCoord1, assigns.GetSourceForTarget(kVertexCompAttrib5));

    // Without a component the channel still counts as used.
    assigns.Bind(kShaderChannelTangent, kVertexCompNone);
    EXPECT_EQ(1u << kVertexCompAttrib5, assigns.GetTargetMap());
    EXPECT_EQ((1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTangent), assigns.GetSourceMap());
}

TEST(ChannelAssigns, BindingsOutsideTheTablesAreRefusedWithoutTouchingTheRecord)
{
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    const ChannelAssigns before = assigns;
    LogCapture log;
    // Each of the four calls logs one error. Channels run from 0 to 7, so 8 is the first one past
    // the end, and -2 is refused although kVertexCompNone is a valid component argument.
    assigns.Bind(kShaderChannelNormal, static_cast<VertexComponent>(28));
    assigns.Bind(kShaderChannelNormal, static_cast<VertexComponent>(-2));
    assigns.Bind(static_cast<ShaderChannel>(8), kVertexCompNormal);
    assigns.Bind(kShaderChannelNone, kVertexCompNormal);
    EXPECT_EQ(4u, log.Errors().size());
    EXPECT_TRUE(assigns == before);
    // Unbinding a component outside the table changes nothing.
    assigns.Unbind(static_cast<VertexComponent>(40));
    EXPECT_TRUE(assigns == before);
}

TEST(ChannelAssigns, UnbindLeavesAStaleSourceBitThatComparisonSees)
{
    ChannelAssigns a;
    a.Bind(kShaderChannelVertex, kVertexCompVertex);
    a.Bind(kShaderChannelColor, kVertexCompColor);
    a.Unbind(kVertexCompColor);
    ChannelAssigns b;
    b.Bind(kShaderChannelVertex, kVertexCompVertex);
    EXPECT_EQ(a.GetTargetMap(), b.GetTargetMap());
    EXPECT_EQ(kShaderChannelNone, a.GetSourceForTarget(kVertexCompColor));
    // Both records bind just the vertex component, but a still has the colour bit in its source
    // map: 1 + 4 = 5 against 1 in b.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
}

TEST(ChannelAssigns, MergeTakesEveryBoundComponentOfTheOther)
{
    ChannelAssigns a;
    a.Bind(kShaderChannelVertex, kVertexCompVertex);
    a.Bind(kShaderChannelNormal, kVertexCompNormal);
    ChannelAssigns b;
    b.Bind(kShaderChannelColor, kVertexCompNormal);
    b.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    b.Bind(kShaderChannelTangent, kVertexCompNone);
    a.MergeWith(b);
    EXPECT_EQ(kShaderChannelVertex, a.GetSourceForTarget(kVertexCompVertex));
    // The other record wins where both bind a component. The normal channel no longer feeds
    // anything in a, yet its bit stays in the source map checked below.
    EXPECT_EQ(kShaderChannelColor, a.GetSourceForTarget(kVertexCompNormal));
    EXPECT_EQ(kShaderChannelTexCoord0, a.GetSourceForTarget(kVertexCompTexCoord0));
    EXPECT_EQ((1u << kVertexCompVertex) | (1u << kVertexCompNormal) | (1u << kVertexCompTexCoord0), a.GetTargetMap());
    // The other's unbound channel (tangent) is not taken.
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0),
              a.GetSourceMap());
}
