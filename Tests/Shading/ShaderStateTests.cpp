// Render-state values turned into device state records: truncation and clamps,
// values read from properties, the stencil face sets, the properties a state
// reads, and the hash of their values.
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Core/Misc/MurmurHash.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Shading/ShaderState.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"

using Rizuzev::FastPropertyName;
using Rizuzev::FloatVal;

namespace
{
    // The same text gives the same index each time, so tests can make a name again instead of
    // keeping it.
    FastPropertyName StateName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    // m_Sheet plays the material's sheet, and the properties inside m_Context play the global one.
    // Both are new for each test, so values don't leak between tests.
    class ShaderStateValues : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            GfxDeviceTest::SetUp();
            MakeDevice();
        }
        Rizuzev::PropertySheet m_Sheet{kMemShader};
        Rizuzev::ShaderPassContext m_Context;
    };
}

TEST_F(ShaderStateValues, ValuesAreTruncatedAndClamped)
{
    // Each field is set outside its range or between two integers. Factors end in 0 to 10 and
    // operations at 35 at the latest, so 12 gives 10 and 3.9 gives 3. 1e20 does not fit an int and
    // still has to end at 35.
    Rizuzev::ShaderBlendStateDesc blend;
    blend.srcBlend = FloatVal(12.0f);
    blend.destBlend = FloatVal(-1.0f);
    blend.srcBlendAlpha = FloatVal(3.9f);
    blend.destBlendAlpha = FloatVal(10.0f);
    blend.blendOp = FloatVal(40.0f);
    blend.blendOpAlpha = FloatVal(1e20f);
    blend.colMask = FloatVal(-3.0f);
    blend.alphaToMask = FloatVal(0.25f);
    GfxBlendState b;
    blend.ToGfxBlendState(&m_Sheet, m_Context, b);
    EXPECT_EQ(10, b.srcBlend);
    EXPECT_EQ(0, b.dstBlend);
    EXPECT_EQ(3, b.srcBlendAlpha);
    EXPECT_EQ(10, b.dstBlendAlpha);
    EXPECT_EQ(35, b.blendOp);
    EXPECT_EQ(35, b.blendOpAlpha);
    EXPECT_EQ(0u, b.renderTargetWriteMask);
    // Switches are not truncated: 0.25 would become 0 and turn the feature off, but it counts as
    // on.
    EXPECT_EQ(1, b.alphaToMask);

    Rizuzev::ShaderRasterStateDesc raster;
    raster.cullMode = FloatVal(2.9f);
    raster.depthBias = FloatVal(-1.7f);
    raster.slopeScaledDepthBias = FloatVal(-1.7f);
    GfxRasterState r;
    raster.ToGfxRasterState(&m_Sheet, m_Context, r);
    EXPECT_EQ(2, r.cullMode);
    // Truncation goes toward zero, so -1.7 gives -1 and not -2. The slope bias stays a float and
    // keeps its fraction.
    EXPECT_EQ(-1, r.depthBias);
    EXPECT_FLOAT_EQ(-1.7f, r.slopeScaledDepthBias);

    Rizuzev::ShaderDepthStateDesc depth;
    depth.depthWrite = FloatVal(-0.5f);
    depth.depthFunc = FloatVal(9.0f);
    GfxDepthState d;
    depth.ToGfxDepthState(&m_Sheet, m_Context, d);
    // As with alphaToMask, -0.5 is not zero and so means on.
    EXPECT_EQ(1, d.depthWrite);
    EXPECT_EQ(8, d.depthFunc);
}

TEST_F(ShaderStateValues, PropertyValuesComeFromTheMaterialThenTheGlobalSheet)
{
    // The two names live in different sheets, so each lookup shows one step: _StateCull is found
    // in the material, and _StateBias only in the global sheet.
    m_Sheet.SetFloat(StateName("_StateCull"), 1.0f);
    m_Context.GetProperties().SetFloat(StateName("_StateBias"), 4.0f);
    Rizuzev::ShaderRasterStateDesc raster;
    raster.cullMode = FloatVal(2.0f, StateName("_StateCull"));   // the literal is not used
    raster.depthBias = FloatVal(0.0f, StateName("_StateBias"));
    // A name that neither sheet holds reads as 0.
    raster.slopeScaledDepthBias = FloatVal(0.0f, StateName("_StateNowhere"));
    GfxRasterState r;
    raster.ToGfxRasterState(&m_Sheet, m_Context, r);
    EXPECT_EQ(1, r.cullMode);
    EXPECT_EQ(4, r.depthBias);
    EXPECT_EQ(0.0f, r.slopeScaledDepthBias);
}

TEST_F(ShaderStateValues, TheGeneralStencilSetStandsInForTheVisibleFaces)
{
    struct Case
    {
        int cull;
        bool front;
        bool back;
    };
    // Cull mode 0 shows both faces, 1 hides the front and 2 hides the back. The general comparison
    // 3 goes only to the visible faces; a hidden one stays at 0.
    const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases)
    {
        Rizuzev::ShaderState state;
        state.m_Stencil.general.comp = FloatVal(3.0f);
        state.m_Stencil.readMask = FloatVal(0x1F0);   // kept in 8 bits
        GfxRasterState raster;
        // The stencil conversion takes the finished raster state as input, so the cull mode must
        // be known before it runs.
        raster.cullMode = c.cull;
        GfxStencilState s;
        state.m_Stencil.ToGfxStencilState(&m_Sheet, m_Context, raster, s);
        EXPECT_EQ(1, s.stencilEnable) << c.cull;
        // 0x1F0 loses its ninth bit and leaves 0xF0. The write mask was not set and comes out as
        // 255.
        EXPECT_EQ(0xF0, s.readMask);
        EXPECT_EQ(255, s.writeMask);
        EXPECT_EQ(c.front ? 3 : 0, s.stencilFuncFront) << c.cull;
        EXPECT_EQ(c.back ? 3 : 0, s.stencilFuncBack) << c.cull;
    }

    // No stencil statement: the test stays off. A general set that reads a
    // property is not at its default even when the value is.
    Rizuzev::ShaderState plain;
    GfxRasterState raster;
    raster.cullMode = 2;
    GfxStencilState off;
    plain.m_Stencil.ToGfxStencilState(&m_Sheet, m_Context, raster, off);
    EXPECT_EQ(0, off.stencilEnable);
    m_Sheet.SetFloat(StateName("_StencilComp"), 8.0f);
    // Naming a property is what enables the test here.
    plain.m_Stencil.general.comp = FloatVal(8.0f, StateName("_StencilComp"));
    plain.m_Stencil.general.pass = FloatVal(9.0f);
    GfxStencilState named;
    plain.m_Stencil.ToGfxStencilState(&m_Sheet, m_Context, raster, named);
    EXPECT_EQ(1, named.stencilEnable);
    EXPECT_EQ(8, named.stencilFuncFront);
    EXPECT_EQ(7, named.stencilPassOpFront);   // operations clamp to 7
}

TEST_F(ShaderStateValues, StatePropertiesAreCollectedOnceAndUndeclaredOnesNoticed)
{
    Rizuzev::PropertySheet defaults(kMemShader);
    defaults.SetFloat(StateName("_SrcBlendProp"), 1.0f);
    Rizuzev::ShaderState state;
    // Two fields read the same property, which must be listed once.
    state.m_Blend.srcBlend = FloatVal(0.0f, StateName("_SrcBlendProp"));
    state.m_Blend.srcBlendAlpha = FloatVal(0.0f, StateName("_SrcBlendProp"));
    state.m_Depth.depthFunc = FloatVal(4.0f);
    FastPropertyName builtin;
    // Names with a builtin tag are left out of the list, and they don't count as undeclared
    // either.
    builtin.index = static_cast<int>(FastPropertyName::kBuiltinVectorTag | 3u);
    state.m_Raster.depthBias = FloatVal(0.0f, builtin);
    state.m_StencilRef = FloatVal(0.0f, StateName("_RefProp"));   // not a state-block value

    dynamic_array<int> shaderList(kMemTempAlloc);
    // The shader's list already has one entry. The call adds to it without clearing it, so it
    // grows to 2.
    shaderList.push_back(StateName("_Other").index);
    state.FindPropsAffectingStateBlocks(&defaults, shaderList);
    ASSERT_EQ(1u, state.GetStateProperties().size());
    EXPECT_EQ(StateName("_SrcBlendProp").index, state.GetStateProperties()[0]);
    EXPECT_FALSE(state.HasUndeclaredStateProperties());
    EXPECT_EQ(2u, shaderList.size());

    // _GlobalCull is missing from the defaults, which makes it undeclared. The second call does
    // not list _SrcBlendProp again: the state ends with 2 names and the shader's list with 3.
    state.m_Raster.cullMode = FloatVal(0.0f, StateName("_GlobalCull"));
    state.FindPropsAffectingStateBlocks(&defaults, shaderList);
    EXPECT_EQ(2u, state.GetStateProperties().size());
    EXPECT_TRUE(state.HasUndeclaredStateProperties());
    EXPECT_EQ(3u, shaderList.size());
}

TEST_F(ShaderStateValues, StateBlockHashIsTheMurmurOfTheFloatValues)
{
    dynamic_array<int> none(kMemTempAlloc);
    // Without properties the hash is 0, and no seed shows through.
    EXPECT_EQ(0u, Rizuzev::ComputeStateBlockValuesHash(none, &m_Sheet, m_Context));
    m_Sheet.SetFloat(StateName("_HashA"), 2.5f);
    m_Context.GetProperties().SetFloat(StateName("_HashB"), -1.0f);
    dynamic_array<int> names(kMemTempAlloc);
    names.push_back(StateName("_HashA").index);
    names.push_back(StateName("_HashB").index);
    // The values stand in the order of the names, wherever each was found: 2.5 from the material
    // and -1 from the global sheet, 8 bytes in all.
    const float values[] = {2.5f, -1.0f};
    EXPECT_EQ(MurmurHash2A(values, sizeof(values), 0x9747b28cu), Rizuzev::ComputeStateBlockValuesHash(names, &m_Sheet, m_Context));
}
