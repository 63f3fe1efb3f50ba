// The parser records' own operations: property attributes and flags, channel
// bindings and their check, where program parameters go, keyword sets, and the
// state stack.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"

using namespace Rizuzev;

// A recognised attribute becomes a bit in the property's flags and leaves the list, while the rest
// stay in the list in their given order. The odd casing of "perrendererdata" and "NOSCALEOFFSET"
// shows that names match without regard to case.
TEST(RizuzevParserRecords, AttributesSetFlagsOrStayInTheList)
{
    // The first row's three names fill 0x7 and the second row's three fill 0x38, so the two groups
    // share no bit. "sRGB" alone gives 0x20, a bit that the second row also sets. "Gammas" stays
    // in the list because a name has to match as a whole, not as a prefix.
    const struct
    {
        std::vector<std::string> attributes;
        int flags;
        std::vector<std::string> kept;
    } cases[] = {
        {{"HideInInspector", "perrendererdata", "NOSCALEOFFSET"}, 0x7, {}},
        {{"Normal", "HDR", "Gamma"}, 0x38, {}},
        {{"sRGB", "Header(Foo)", "Space", "Gammas"}, 0x20, {"Header(Foo)", "Space", "Gammas"}},
        {{}, 0, {}},
    };
    for (const auto& c : cases)
    {
        ParserProperties properties;
        properties.AddFloatProperty("_F", "f", c.attributes, 1.0f);
        // An assertion that stops the test, because the next two lines index m_Props[0].
        ASSERT_EQ(properties.m_Props.size(), 1u);
        EXPECT_EQ(properties.m_Props[0].flags, c.flags);
        EXPECT_EQ(properties.m_Props[0].attributes, c.kept);
    }
}

// The check returns its verdict and also writes a message when it refuses, so both results are
// tested for the same pair.
TEST(RizuzevParserRecords, ChannelBindingCheck)
{
    const struct
    {
        // Plain ints, so that a row can hold values with no enumerator of their own, such as
        // component 27, until the cast at the call.
        int channel, component;
        bool valid;
    } cases[] = {
        {kShaderChannelVertex, kVertexCompVertex, true},   {kShaderChannelNormal, kVertexCompNormal, true},
        {kShaderChannelColor, kVertexCompColor, true},     {kShaderChannelTexCoord0, 3, true},
        {kShaderChannelTangent, kVertexCompTexCoord0 + 7, true}, {kShaderChannelTexCoord3, kVertexCompTexCoord0, true},
        {kShaderChannelNone, kVertexCompAttrib0, true},    {kShaderChannelNormal, 27, true},
        {kShaderChannelColor, kVertexCompNone, true},      {kShaderChannelVertex, kVertexCompNormal, false},
        {kShaderChannelNormal, kVertexCompColor, false},   {kShaderChannelColor, kVertexCompTexCoord0, false},
        {kShaderChannelTexCoord0, kVertexCompVertex, false}, {kShaderChannelNone, kVertexCompVertex, false},
        {kShaderChannelTexCoord0, kVertexCompNormal, false},
    };
    for (const auto& c : cases)
    {
        ShaderErrors errors;
        EXPECT_EQ(CheckChannelBinding(static_cast<ShaderChannel>(c.channel), static_cast<VertexComponent>(c.component), &errors), c.valid)
            << c.channel << " to " << c.component;
        // The list must be empty exactly when the pair was accepted; a refusal without a message,
        // or a message for a valid pair, fails here.
        EXPECT_EQ(errors.IsEmpty(), c.valid);
        if (!c.valid)
        {
            EXPECT_EQ(errors.GetErrors().begin()->message, "Invalid channel binding (" + std::to_string(c.channel) + " to " + std::to_string(c.component) + ")");
            EXPECT_EQ(errors.GetErrors().begin()->line, 0);
        }
    }
}

// Bind keeps three things in step: the channel of a component, a bit mask of bound components and
// a bit mask of used channels. The first half tests how a single call changes them, the second how
// MergeWith combines two sets.
TEST(RizuzevParserRecords, BindingsAndMerges)
{
    ParserBindChannels channels;
    ShaderErrors errors;
    channels.Bind(kShaderChannelNormal, kVertexCompColor, true, &errors);   // refused
    channels.Bind(kShaderChannelNormal, kVertexCompColor, false, &errors);  // taken unchecked
    channels.Bind(kShaderChannelColor, kVertexCompNone, true, &errors);     // only the channel is used
    channels.Bind(kShaderChannelNone, kVertexCompAttrib0, true, &errors);   // only the component is bound
    // Four calls, one message: the pair refused with checking on goes through silently with
    // checking off.
    EXPECT_EQ(errors.GetErrors().size(), 1u);
    EXPECT_EQ(channels.m_Channels[kVertexCompColor], kShaderChannelNormal);
    EXPECT_EQ(channels.m_Channels[kVertexCompAttrib0], kShaderChannelNone);
    // A mask holds bit n for enumerator n. The colour channel bound to no component adds nothing
    // here, and the component bound to kShaderChannelNone still gets its bit.
    EXPECT_EQ(channels.m_BoundComponents, (1u << kVertexCompColor) | (1u << kVertexCompAttrib0));
    // The mirror case: kShaderChannelNone adds no bit to the used channels, though its component
    // is bound.
    EXPECT_EQ(channels.m_UsedChannels, (1u << kShaderChannelNormal) | (1u << kShaderChannelColor));
    // Values outside the enumerations (from blob data) are ignored, not shifted or indexed.
    channels.Bind(static_cast<ShaderChannel>(40), kVertexCompVertex, false, nullptr);
    // 28 would still fit a shift of a 32-bit mask, so the component needs a range test of its own;
    // the width of the mask does not catch it. The null error list goes with checking turned off.
    channels.Bind(kShaderChannelVertex, static_cast<VertexComponent>(28), false, nullptr);
    channels.Bind(kShaderChannelVertex, static_cast<VertexComponent>(-7), false, nullptr);
    EXPECT_EQ(channels.m_BoundComponents, (1u << kVertexCompColor) | (1u << kVertexCompAttrib0));

    ParserBindChannels merged;
    merged.Bind(kShaderChannelVertex, kVertexCompVertex, true, nullptr);
    merged.Bind(kShaderChannelTexCoord0, kVertexCompColor, false, nullptr);
    // The argument wins where both sides bind a component: colour goes from TexCoord0 to Normal.
    // The vertex binding survives because the argument never bound it.
    merged.MergeWith(channels);
    EXPECT_EQ(merged.m_Channels[kVertexCompVertex], kShaderChannelVertex);
    EXPECT_EQ(merged.m_Channels[kVertexCompColor], kShaderChannelNormal);
    // Bound components are the union of both sides. The used channels below keep TexCoord0
    // although its binding was overwritten, and lack the colour channel, which the argument used
    // without binding it to a component.
    EXPECT_EQ(merged.m_BoundComponents, (1u << kVertexCompVertex) | (1u << kVertexCompColor) | (1u << kVertexCompAttrib0));
    // The merge takes the channels of the components it copies.
    EXPECT_EQ(merged.m_UsedChannels, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelNormal));
}

// Vector and matrix parameters have an implicit target: the sub-program until SetConstBuffer is
// called, then the buffer added last. The order of the calls therefore decides where a parameter
// ends up.
TEST(RizuzevParserRecords, ParametersGoToTheLatestConstantBuffer)
{
    ParserSubProgram subProgram;
    // No constant buffer exists yet, so this parameter and the matrix after it land in the
    // sub-program's own lists.
    subProgram.AddVectorParam(kShaderParamFloat, 0, 4, "_Own");
    subProgram.AddMatrixParam(kShaderParamFloat, 1, "_OwnMatrix", 4);
    subProgram.SetConstBuffer("B", 64);
    subProgram.AddVectorParam(kShaderParamInt, 16, 2, "_InB");
    // A second buffer takes over as the target; "B" gets nothing more from here on.
    subProgram.SetConstBuffer("C", 32);
    subProgram.AddMatrixParam(kParserParamHalf, 0, "_InC", 3);
    // Textures and buffers always go to the sub-program itself.
    subProgram.AddTextureParam(0, "_Tex", kTexDim2D, 0);
    subProgram.AddBufferParam(1, "_Buf");
    // Still one vector and one matrix: those added after SetConstBuffer did not also land here.
    ASSERT_EQ(subProgram.vectorParams.size(), 1u);
    ASSERT_EQ(subProgram.matrixParams.size(), 1u);
    ASSERT_EQ(subProgram.constantBuffers.size(), 2u);
    EXPECT_EQ(subProgram.constantBuffers[0].vectorParams.size(), 1u);
    // "_InC" came after "C" was opened, so "B" must hold no matrix.
    EXPECT_TRUE(subProgram.constantBuffers[0].matrixParams.empty());
    ASSERT_EQ(subProgram.constantBuffers[1].matrixParams.size(), 1u);
    EXPECT_EQ(subProgram.constantBuffers[1].matrixParams[0].rowCount, 3);
    EXPECT_EQ(subProgram.textureParams.size(), 1u);
    EXPECT_EQ(subProgram.bufferParams.size(), 1u);
}

// A second SetKeywords call must drop the first call's names. If it merged them, the count would
// be 3 and the point keyword would still be enabled.
TEST(RizuzevParserRecords, KeywordsReplaceTheSet)
{
    ParserSubProgram subProgram;
    subProgram.SetKeywords({"POINT", "RECORDS_TEST_A"});
    EXPECT_EQ(subProgram.keywords.Count(), 2);
    subProgram.SetKeywords({"RECORDS_TEST_B"});
    EXPECT_EQ(subProgram.keywords.Count(), 1);
    // Create gives the keyword for a name, so asking for the same name again finds the one that
    // SetKeywords enabled.
    EXPECT_TRUE(subProgram.keywords.IsEnabled(keywords::Create("RECORDS_TEST_B")));
    EXPECT_FALSE(subProgram.keywords.IsEnabled(keywords::kPoint));
}

// The stack is shared state reached through free functions, so the test needs it empty at the
// start and leaves it empty at the end. It holds plain pointers and does not own them.
TEST(RizuzevParserRecords, StateStack)
{
    ASSERT_EQ(ParserStateStackSize(), 0);
    // Looking at or popping an empty stack gives null and leaves the size at 0.
    EXPECT_EQ(TopParserState(), nullptr);
    EXPECT_EQ(PopParserState(), nullptr);
    ParserShaderState* root = new ParserShaderState;
    ParserShaderState* block = new ParserShaderState;
    PushParserState(root);
    PushParserState(block);
    EXPECT_EQ(ParserStateStackSize(), 2);
    EXPECT_EQ(TopParserState(), block);
    EXPECT_EQ(PopParserState(), block);
    EXPECT_EQ(TopParserState(), root);
    // The root is still on the stack here. Clearing drops the pointer without deleting the state;
    // otherwise the delete of root below would free it twice.
    ClearParserStateStack();
    EXPECT_EQ(ParserStateStackSize(), 0);
    delete block;
    delete root;
}
