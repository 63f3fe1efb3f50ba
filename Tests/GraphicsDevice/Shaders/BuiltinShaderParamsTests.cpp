/*
 * Checks the tables of built-in shader parameter names, the lookups from name to index, and the
 * starting contents of the value and index records. The typed lists repeat the names in index
 * order, so an entry's position is its expected index and moving a line changes what is tested.
 * Each list is compared in both directions, index to name and name to index, while synonyms are
 * checked from name to index. Further tests cover names that must be refused, array base names,
 * rebuilding after a cleanup, and default values.
 */
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"

namespace
{
    // The name tables, typed by hand from the table of built-in names.
    const char* const kTypedInstanceMatrices[] = {
        "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
        "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

    // The position is the expected index. The four shadow matrices sit at 5 to 8, and the matrix
    // synonyms below refer to those positions, so inserting a name ahead of them shifts both.
    const char* const kTypedMatrices[] = {
        "vezod_MatrixV", "glstate_matrix_projection", "vezod_MatrixVP", "_WorldToCamera", "_CameraToWorld", "_World2Shadow",
        "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "vezod_LightmapMatrix", "_Projector", "_ProjectorDistance",
        "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0", "vezod_CameraProjection", "vezod_CameraInvProjection"};

    // The light values come in blocks of eight: colours at 0 to 7, positions at 8 to 15, spot
    // directions at 16 to 23 and attenuations at 24 to 31. The synonym indices and the check of
    // starting values both rely on these blocks.
    const char* const kTypedVectors[] = {
        "vezod_LightColor0", "vezod_LightColor1", "vezod_LightColor2", "vezod_LightColor3",
        "vezod_LightColor4", "vezod_LightColor5", "vezod_LightColor6", "vezod_LightColor7",
        "vezod_LightPosition0", "vezod_LightPosition1", "vezod_LightPosition2", "vezod_LightPosition3",
        "vezod_LightPosition4", "vezod_LightPosition5", "vezod_LightPosition6", "vezod_LightPosition7",
        "vezod_SpotDirection0", "vezod_SpotDirection1", "vezod_SpotDirection2", "vezod_SpotDirection3",
        "vezod_SpotDirection4", "vezod_SpotDirection5", "vezod_SpotDirection6", "vezod_SpotDirection7",
        "vezod_LightAtten0", "vezod_LightAtten1", "vezod_LightAtten2", "vezod_LightAtten3",
        "vezod_LightAtten4", "vezod_LightAtten5", "vezod_LightAtten6", "vezod_LightAtten7",
        "vezod_VertexLightParams", "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
        "_WorldSpaceCameraPos", "vezod_WorldTransformParams", "_ProjectionParams", "_ScreenParams",
        "_ZBufferParams", "vezod_OrthoParams", "_LightPositionRange", "vezod_Ambient", "vezod_LightmapFade",
        "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData",
        "vezod_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar", "vezod_ShadowSplitSpheres0",
        "vezod_ShadowSplitSpheres1", "vezod_ShadowSplitSpheres2", "vezod_ShadowSplitSpheres3",
        "vezod_ShadowSplitSqRadii", "vezod_ShadowCascadeScales", "vezod_ShadowFadeCenterAndType",
        "vezod_LODFade", "vezod_LightmapST", "vezod_DynamicLightmapST",
        "vezod_SHAr", "vezod_SHAg", "vezod_SHAb", "vezod_SHBr", "vezod_SHBg", "vezod_SHBb", "vezod_SHC",
        "_Time", "_SinTime", "_CosTime", "_PiTime", "vezod_DeltaTime",
        "vezod_4LightPosX0", "vezod_4LightPosY0", "vezod_4LightPosZ0", "vezod_4LightAtten0",
        "vezod_FogStart", "vezod_FogEnd", "vezod_FogDensity", "vezod_FogColor", "vezod_FogParams",
        "vezod_ColorSpaceGrey", "vezod_ColorSpaceDouble", "vezod_ColorSpaceLuminance",
        "vezod_LightGammaCorrectionConsts", "vezod_NPOTScale",
        "vezod_CameraWorldClipPlanes0", "vezod_CameraWorldClipPlanes1", "vezod_CameraWorldClipPlanes2",
        "vezod_CameraWorldClipPlanes3", "vezod_CameraWorldClipPlanes4", "vezod_CameraWorldClipPlanes5",
        "vezod_AmbientSky", "vezod_AmbientEquator", "vezod_AmbientGround", "vezod_ColorSpaceDielectricSpec",
        "_PlanarReflection0", "_PlanarReflection1", "_PlanarReflection2",
        "_PlanarReflectionTangent0", "_PlanarReflectionTangent1", "_PlanarReflectionTangent2",
        "_PlanarReflectionBiTangent0", "_PlanarReflectionBiTangent1", "_PlanarReflectionBiTangent2",
        "vezod_SpecCube0_HDR", "vezod_SpecCube0_BoxMax", "vezod_SpecCube0_BoxMin", "vezod_SpecCube0_ProbePosition",
        "vezod_SpecCube1_HDR", "vezod_SpecCube1_BoxMax", "vezod_SpecCube1_BoxMin", "vezod_SpecCube1_ProbePosition"};

    // Both spellings of gray have entries of their own, at 3 and 4, and so do the two ramps at 5
    // and 6. They are not synonyms: each spelling resolves to its own index.
    const char* const kTypedTexEnvs[] = {
        "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap",
        "vezod_Lightmap", "vezod_LightmapInd", "vezod_DynamicLightmap", "vezod_DynamicDirectionality", "vezod_DynamicNormal",
        "_DitherMaskLOD", "_DitherMaskLOD2D", "vezod_RandomRotation16", "vezod_NHxRoughness", "vezod_SpecCube0",
        "vezod_SpecCube1", "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2"};

    // A second spelling for an entry that already has a name in a table. It resolves to that
    // entry's index, but the index still gives back the table's name.
    struct Synonym
    {
        const char* name;
        int index;
    };

    // The index is the start of the block plus the light number: the position of light 2 is 8 + 2
    // = 10, and its attenuation is 24 + 2 = 26. Synonyms exist here for lights 0 to 3, although
    // the blocks hold eight lights.
    const Synonym kTypedVectorSynonyms[] = {
        {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1}, {"glstate_light2_diffuse", 2}, {"glstate_light3_diffuse", 3},
        {"glstate_light0_position", 8}, {"glstate_light1_position", 9}, {"glstate_light2_position", 10}, {"glstate_light3_position", 11},
        {"glstate_light0_attenuation", 24}, {"glstate_light1_attenuation", 25}, {"glstate_light2_attenuation", 26},
        {"glstate_light3_attenuation", 27}, {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
        {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19}};

    // The name without a digit and the one ending in 0 both mean the first shadow matrix, at index
    // 5.
    const Synonym kTypedMatrixSynonyms[] = {
        {"vezod_World2Shadow", 5}, {"vezod_World2Shadow0", 5}, {"vezod_World2Shadow1", 6}, {"vezod_World2Shadow2", 7}, {"vezod_World2Shadow3", 8}};

    // N is deduced from the typed array, so a name added to or dropped from one side shows up as a
    // size mismatch. A failed ASSERT returns from this helper alone, and the caller goes on with
    // the next table.
    template<size_t N>
    void ExpectTable(const char* const (&typed)[N], int count, const char* (*nameOf)(int), bool (*lookup)(const char*, int*))
    {
        // Has to stop here on a mismatch: the loop runs to count, and a count larger than N would
        // read past the end of the typed array.
        ASSERT_EQ(static_cast<int>(N), count);
        for (int i = 0; i < count; ++i)
        {
            ASSERT_NE(nullptr, nameOf(i)) << i;
            EXPECT_STREQ(typed[i], nameOf(i)) << "index " << i;
            // Reset for every name, so a lookup that reports success without writing the index
            // fails the comparison instead of passing on an old value.
            int index = -1;
            EXPECT_TRUE(lookup(typed[i], &index)) << typed[i];
            EXPECT_EQ(i, index) << typed[i];
        }
        // The two indices just outside the range, -1 and count, must give null and not a
        // neighbouring entry.
        EXPECT_EQ(nullptr, nameOf(-1));
        EXPECT_EQ(nullptr, nameOf(count));
    }
}

TEST(BuiltinShaderParams, NameTablesAndLookupsMatchTheTypedTables)
{
    InitializeBuiltinShaderParamNames();
    ExpectTable(kTypedInstanceMatrices, kShaderInstanceMatCount, GetShaderInstanceMatrixParamName, IsShaderInstanceMatrixParam);
    ExpectTable(kTypedMatrices, kShaderMatCount, GetBuiltinMatrixParamName, IsMatrixBuiltinParam);
    ExpectTable(kTypedVectors, kShaderVecCount, GetBuiltinVectorParamName, IsVectorBuiltinParam);
    ExpectTable(kTypedTexEnvs, kShaderTexEnvCount, GetBuiltinTexEnvParamName, IsTexEnvBuiltinParam);
    for (const Synonym& synonym : kTypedVectorSynonyms)
    {
        int index = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(synonym.name, &index)) << synonym.name;
        EXPECT_EQ(synonym.index, index) << synonym.name;
    }
    for (const Synonym& synonym : kTypedMatrixSynonyms)
    {
        int index = -1;
        EXPECT_TRUE(IsMatrixBuiltinParam(synonym.name, &index)) << synonym.name;
        EXPECT_EQ(synonym.index, index) << synonym.name;
    }
}

TEST(BuiltinShaderParams, NamesOutsideTheTablesAreNotBuiltIns)
{
    // Pairs each name with the lookup that must refuse it. The near misses are a number past the
    // last one, a missing digit, different case, an extra letter, a trailing space, an empty name,
    // and a name that belongs to another table.
    const struct
    {
        const char* name;
        bool (*lookup)(const char*, int*);
    } misses[] = {
        {"vezod_World2Shadow4", IsMatrixBuiltinParam},
        {"_World2Shadow0", IsMatrixBuiltinParam},
        {"glstate_light4_position", IsVectorBuiltinParam},
        {"vezod_LightColor8", IsVectorBuiltinParam},
        {"vezod_LightColor", IsVectorBuiltinParam},
        {"VEZOD_LODFADE", IsVectorBuiltinParam},
        {"", IsTexEnvBuiltinParam},
        {"whitee", IsTexEnvBuiltinParam},
        {"glstate_matrix_mvp ", IsShaderInstanceMatrixParam},
        {"vezod_MatrixV", IsShaderInstanceMatrixParam},
    };
    for (const auto& miss : misses)
    {
        // The starting value is not an index the lookup could plausibly leave behind, so the check
        // after the call shows that a failed lookup does not write to it.
        int index = 1234;
        EXPECT_FALSE(miss.lookup(miss.name, &index)) << miss.name;
        EXPECT_EQ(1234, index) << miss.name;
    }
    // A null name is refused like an unknown one, and the index pointer may be left out.
    EXPECT_FALSE(IsVectorBuiltinParam(nullptr));
}

TEST(BuiltinShaderParams, ArrayBaseNamesAreExact)
{
    // These are names without a digit that stand for a whole numbered group. An array name need
    // not be a parameter itself: vezod_LightColor is accepted here, yet the vector lookup refuses
    // it.
    for (const char* name : {"vezod_LightColor", "vezod_LightPosition", "vezod_LightAtten", "vezod_World2Shadow", "vezod_ShadowSplitSpheres",
                             "_ShadowOffsets", "vezod_CameraWorldClipPlanes"})
        EXPECT_TRUE(IsBuiltinArrayName(name)) << name;
    // Having numbered entries is not enough, since vezod_SpotDirection is refused, and neither is
    // being a table entry, since _World2Shadow is refused. Matching also respects case.
    for (const char* name : {"vezod_LightColor0", "vezod_SpotDirection", "_World2Shadow", "", "vezod_lightcolor"})
        EXPECT_FALSE(IsBuiltinArrayName(name)) << name;
}

TEST(BuiltinShaderParams, CleanupThenInitializeRebuildsTheLookups)
{
    InitializeBuiltinShaderParamNames();
    // A second initialization without a cleanup in between must be harmless, and the single
    // cleanup that follows is enough for both.
    InitializeBuiltinShaderParamNames();
    CleanupBuiltinShaderParamNames();
    int index = -1;
    // Lookups rebuild themselves on first use after a cleanup.
    EXPECT_TRUE(IsMatrixBuiltinParam("vezod_World2Shadow0", &index));
    EXPECT_EQ(5, index);
}

TEST(BuiltinShaderParams, ValuesStartAtZeroWithLightPositionsOnXAndDefaultTextureRecords)
{
    const BuiltinShaderParamValues values;
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        // Indices 8 to 15 are the light positions, which start at (1, 0, 0, 0). Index 7, the last
        // light colour, and index 16, the first spot direction, start at zero.
        const float x = (i >= 8 && i <= 15) ? 1.0f : 0.0f;
        EXPECT_EQ(Vector4f(x, 0.0f, 0.0f, 0.0f), values.GetVectorParam(static_cast<BuiltinShaderVectorParam>(i))) << i;
    }
    // ASSERT leaves the whole test at the first nonzero element, so a bad matrix gives one failure
    // instead of up to sixteen.
    for (int i = 0; i < kShaderMatCount; ++i)
        for (float f : values.GetMatrixParam(static_cast<BuiltinShaderMatrixParam>(i)).m_Data)
            ASSERT_EQ(0.0f, f) << i;
    // A fresh record has no texture, no owner and no name, and accepts a texture of any dimension.
    // Its scale and offset are neutral: scale 1 in x and y, offset 0 in z and w.
    for (int i = 0; i < kShaderTexEnvCount; ++i)
    {
        const Rizuzev::TexEnv& texEnv = values.GetTexEnvParam(i);
        EXPECT_EQ(kTexDimNone, texEnv.m_Dimension);
        EXPECT_EQ(kTexDimAny, texEnv.m_RequiredDimension);
        EXPECT_EQ(0u, texEnv.m_TextureID.m_ID);
        EXPECT_EQ(0u, texEnv.m_BoundTextureID.m_ID);
        EXPECT_EQ(nullptr, texEnv.m_Owner);
        EXPECT_EQ(-1, texEnv.m_ScaleOffsetLink);
        EXPECT_EQ(1.0f, texEnv.m_UVScaleX);
        EXPECT_EQ(1.0f, texEnv.m_UVScaleY);
        EXPECT_EQ(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), texEnv.m_ScaleOffset);
        EXPECT_EQ(-1, texEnv.m_Name);
    }
}

TEST(BuiltinShaderParams, ProgramMatrixIndicesAreRecordedForInstanceMatricesOnly)
{
    BuiltinShaderParamIndices indices;
    // A gpuIndex of -1 marks a matrix that has not been recorded, so a new record must hold it in
    // every entry.
    for (const BuiltinShaderParamIndices::MatrixParamData& entry : indices.mat)
        EXPECT_EQ(-1, entry.gpuIndex);
    // The name selects the entry and the numbers fill it: 7 becomes gpuIndex, 4 and 4 become rows
    // and cols, and 2 becomes cbID.
    EXPECT_TRUE(indices.CheckMatrixParam("_World2Object", 7, 4, 4, 2));
    // vezod_MatrixV is a built-in matrix but not an instance matrix, so the call returns false.
    EXPECT_FALSE(indices.CheckMatrixParam("vezod_MatrixV", 9, 4, 4, 0));
    EXPECT_EQ(7, indices.mat[kShaderInstanceMatInvM].gpuIndex);
    EXPECT_EQ(4, indices.mat[kShaderInstanceMatInvM].rows);
    EXPECT_EQ(4, indices.mat[kShaderInstanceMatInvM].cols);
    EXPECT_EQ(2, indices.mat[kShaderInstanceMatInvM].cbID);
    // Recording one matrix leaves the others at -1.
    EXPECT_EQ(-1, indices.mat[kShaderInstanceMatMVP].gpuIndex);
}
