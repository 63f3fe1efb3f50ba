/*
 * Checks how shader property values are looked up by name through a material sheet, the pass
 * context's global sheet and the device's built-in values. Each lookup takes a PropertyLocation
 * that it fills in, so the tests compare the returned value and also where it was found. The usual
 * order is material first, then global, then a default; a built-in name skips both sheets. Texture
 * lookups also filter by dimension, and compute buffer lookups pass over entries that hold no
 * buffer.
 */
#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPropertyLookups.h"
#include "Tests/GraphicsDevice/Support/GfxDeviceTestFixture.h"

using Rizuzev::FastPropertyName;
using Rizuzev::PropertySheet;
using Rizuzev::ShaderPassContext;
namespace shaderprops = Rizuzev::shaderprops;

namespace
{
    // Builds a new name object on every call. The tests set and read a property through separate
    // objects made from the same text, so lookups must match on what Init derives from the text,
    // not on the object.
    FastPropertyName LookupName(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }

    class ShaderPropsTest : public GfxDeviceTest
    {
    protected:
        void SetUp() override
        {
            // The device has to exist before a test body runs, because the built-in values are
            // reached through Device().
            GfxDeviceTest::SetUp();
            MakeDevice();
        }
        // GoogleTest constructs a new fixture object for each test, so both sheets start without
        // the properties another test has set.
        PropertySheet m_Material{kMemShader};
        ShaderPassContext m_Context;
    };
}

TEST_F(ShaderPropsTest, ValuesComeFromTheMaterialThenTheGlobalSheet)
{
    m_Material.SetFloat(LookupName("_LookupBoth"), 1.0f);
    m_Context.GetProperties().SetFloat(LookupName("_LookupGlobal"), 0.5f);
    // The same name holds 1.0 in the material and 2.0 in the global sheet, so a result of 1.0
    // proves which sheet won.
    m_Context.GetProperties().SetFloat(LookupName("_LookupBoth"), 2.0f);
    shaderprops::PropertyLocation location;
    EXPECT_EQ(shaderprops::GetFloat(&m_Material, m_Context, LookupName("_LookupBoth"), location), 1.0f);
    EXPECT_EQ(location.kind, shaderprops::kLocationMaterial);
    EXPECT_EQ(shaderprops::GetFloat(&m_Material, m_Context, LookupName("_LookupGlobal"), location), 0.5f);
    EXPECT_EQ(location.kind, shaderprops::kLocationGlobal);
    // For a value found in a sheet, the index is the same offset that FindValueOffset gives for
    // that sheet and type.
    EXPECT_EQ(location.index, m_Context.GetProperties().FindValueOffset(PropertySheet::kFloat, LookupName("_LookupGlobal")));
    EXPECT_EQ(shaderprops::GetFloat(&m_Material, m_Context, LookupName("_LookupNowhere"), location), 0.0f);
    EXPECT_EQ(location.kind, shaderprops::kLocationNotFound);
    EXPECT_EQ(location.index, -1);
    // A name that was never initialized is told apart from a name that is merely absent: the value
    // is zero either way, but the location is kLocationInvalid instead of kLocationNotFound.
    EXPECT_EQ(shaderprops::GetVector(&m_Material, m_Context, FastPropertyName(), location), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(location.kind, shaderprops::kLocationInvalid);
    Matrix4x4f identity;
    identity.SetIdentity();
    // A missing matrix reads as identity, unlike floats and vectors, which read as zero. The
    // comparison covers 64 bytes, which is 16 floats of 4 bytes.
    const Matrix4x4f& missing = shaderprops::GetMatrix(&m_Material, m_Context, LookupName("_LookupNoMatrix"), location);
    EXPECT_EQ(memcmp(missing.GetPtr(), identity.GetPtr(), 64), 0);
}

TEST_F(ShaderPropsTest, BuiltinNamesReadTheDevicesValues)
{
    // The four components differ from one another, so a mixed-up component would show, and x is
    // the one the float read further down expects.
    Device().GetBuiltinParamValues().SetVectorParam(kShaderVecProjectionParams, Vector4f(-1, 0.3f, 1000, 0.001f));
    shaderprops::PropertyLocation location;
    const FastPropertyName name = LookupName("_ProjectionParams");
    m_Material.SetVector(name, Vector4f(9, 9, 9, 9));   // never consulted for a built-in name
    EXPECT_EQ(shaderprops::GetVector(&m_Material, m_Context, name, location), Vector4f(-1, 0.3f, 1000, 0.001f));
    EXPECT_EQ(location.kind, shaderprops::kLocationBuiltin);
    // For a built-in the index is the parameter's enum value, not an offset into a sheet.
    EXPECT_EQ(location.index, kShaderVecProjectionParams);
    // Reading a built-in vector as a float gives its x component, here -1 out of (-1, 0.3, 1000,
    // 0.001).
    EXPECT_EQ(shaderprops::GetFloat(&m_Material, m_Context, name, location), -1.0f);
    // A tagged index past the table (from corrupt data) reads the default.
    EXPECT_EQ(shaderprops::GetVector(&m_Material, m_Context, FastPropertyName(0x40000000 | 5000), location), Vector4f(0, 0, 0, 0));
}

TEST_F(ShaderPropsTest, ComputeBuffersSkipUnsetEntries)
{
    // The material does have an entry under this name, but its ID is the default one. The search
    // treats that as unset and goes on to the global sheet, which supplies buffer 6.
    m_Material.SetComputeBuffer(LookupName("_LookupBuf"), ComputeBufferID());
    m_Context.GetProperties().SetComputeBuffer(LookupName("_LookupBuf"), ComputeBufferID(6));
    shaderprops::PropertyLocation location;
    EXPECT_EQ(shaderprops::GetComputeBuffer(&m_Material, m_Context, LookupName("_LookupBuf"), location), ComputeBufferID(6));
    EXPECT_EQ(location.kind, shaderprops::kLocationGlobal);
}

TEST_F(ShaderPropsTest, TexturesOfTheWrongDimensionFallThrough)
{
    const FastPropertyName name = LookupName("_LookupTex");
    PropertySheet::TextureProperty* own = m_Material.GetOrCreateTextureProperty(name);
    own->texEnv->SetTextureInfo(TextureID(31), kTexDimCUBE, nullptr, own->scaleOffsetValue);
    shaderprops::PropertyLocation location;
    // The material holds a cubemap while a 2D texture is asked for, and the global sheet has no
    // such name yet. The result is the shared default environment of the requested dimension,
    // which is why the check compares addresses.
    Rizuzev::TexEnv* found = shaderprops::GetTexEnv(&m_Material, m_Context, name, kTexDim2D, location);
    EXPECT_EQ(found, &Rizuzev::g_DefaultTexEnvs[kTexDim2D]);
    EXPECT_EQ(location.kind, shaderprops::kLocationNotFound);
    // Now both sheets hold the name, with a cubemap in the material and a 2D texture in the global
    // sheet. The 2D request passes over texture 31 and returns texture 32.
    m_Context.GetProperties().SetRectTextureID(name, TextureID(32), 2, 2, 0.5f, 0.5f, 1, 1);
    found = shaderprops::GetTexEnv(&m_Material, m_Context, name, kTexDim2D, location);
    EXPECT_EQ(found->m_BoundTextureID, TextureID(32));
    EXPECT_EQ(location.kind, shaderprops::kLocationGlobal);
    // "Any" takes the first environment that holds a texture.
    found = shaderprops::GetTexEnv(&m_Material, m_Context, name, kTexDimAny, location);
    EXPECT_EQ(found->m_BoundTextureID, TextureID(31));
    EXPECT_EQ(location.kind, shaderprops::kLocationMaterial);
    // Out-of-range dimensions from data get the environment of dimension 0.
    found = shaderprops::GetTexEnv(&m_Material, m_Context, LookupName("_LookupNoTex"), static_cast<TextureDimension>(99), location);
    EXPECT_EQ(found, &Rizuzev::g_DefaultTexEnvs[0]);
}

TEST_F(ShaderPropsTest, NoNameOrNoMaterialSheetFallsToTheGlobalSheetOrTheDefault)
{
    m_Context.GetProperties().SetFloat(LookupName("_LookupNoSheet"), 3.0f);
    m_Context.GetProperties().SetRectTextureID(LookupName("_LookupNoSheetTex"), TextureID(33), 2, 2, 0.5f, 0.5f, 1, 1);
    shaderprops::PropertyLocation location;
    // A null material sheet is accepted and simply leaves the global sheet as the first place
    // searched.
    EXPECT_EQ(3.0f, shaderprops::GetFloat(nullptr, m_Context, LookupName("_LookupNoSheet"), location));
    EXPECT_EQ(shaderprops::kLocationGlobal, location.kind);
    EXPECT_EQ(TextureID(33), shaderprops::GetTexEnv(nullptr, m_Context, LookupName("_LookupNoSheetTex"), kTexDim2D, location)->m_BoundTextureID);
    EXPECT_EQ(shaderprops::kLocationGlobal, location.kind);
    // No name: a float reports it, a texture reports nothing found.
    EXPECT_EQ(0.0f, shaderprops::GetFloat(&m_Material, m_Context, FastPropertyName(), location));
    EXPECT_EQ(shaderprops::kLocationInvalid, location.kind);
    // The default environment still follows the requested dimension when there is no name, so a
    // cube request gets the cube default.
    EXPECT_EQ(&Rizuzev::g_DefaultTexEnvs[kTexDimCUBE], shaderprops::GetTexEnv(&m_Material, m_Context, FastPropertyName(), kTexDimCUBE, location));
    EXPECT_EQ(shaderprops::kLocationNotFound, location.kind);
    EXPECT_EQ(-1, location.index);
}
