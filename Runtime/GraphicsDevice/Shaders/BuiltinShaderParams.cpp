/*
 * Maps fixed shader value names to table indices and back, and sets the starting values of the
 * storage those indices address. Name arrays in index order feed sorted lookups, which one
 * mutex-guarded build publishes through an atomic pointer; the parameter queries then
 * binary-search them without locking. Index-to-name getters read the arrays directly and need no
 * lookups. Lookup entries only point at their texts, so the literals and generated strings must
 * outlive them. Queries build the lookups on demand, and cleanup must not overlap a query, because
 * it frees what the query reads.
 */
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

namespace
{
    // The position is the BuiltinShaderInstanceMatrixParam value, so the order must follow that
    // enumeration: "_Object2World" at 2 is kShaderInstanceMatM.
    const char* const kInstanceMatrixNames[kShaderInstanceMatCount] = {
        "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
        "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0"};

    // Ordered by BuiltinShaderMatrixParam: the "_World2Shadow" names take 5 to 8, and
    // "_LightMatrix0" lands on 14, kShaderMatLight.
    const char* const kMatrixNames[kShaderMatCount] = {
        "vezod_MatrixV", "glstate_matrix_projection", "vezod_MatrixVP", "_WorldToCamera", "_CameraToWorld",
        "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "vezod_LightmapMatrix",
        "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
        "vezod_CameraProjection", "vezod_CameraInvProjection"};

    struct NameSynonym
    {
        const char* name;
        int index;
    };

    // Second spellings of the shadow matrices. The forms with and without the digit 0 both give 5,
    // so these numbers must move together with kShaderMatWorldToShadow.
    const NameSynonym kMatrixSynonyms[] = {
        {"vezod_World2Shadow", 5}, {"vezod_World2Shadow0", 5}, {"vezod_World2Shadow1", 6},
        {"vezod_World2Shadow2", 7}, {"vezod_World2Shadow3", 8}};

    // "gray" and "grey" are separate slots, 3 and 4, not synonyms, and so are the two ramp
    // spellings at 5 and 6: a texture stored at one index does not appear at the other.
    const char* const kTexEnvNames[kShaderTexEnvCount] = {
        "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "blackCube", "lightmap",
        "vezod_Lightmap", "vezod_LightmapInd", "vezod_DynamicLightmap", "vezod_DynamicDirectionality",
        "vezod_DynamicNormal", "_DitherMaskLOD", "_DitherMaskLOD2D", "vezod_RandomRotation16", "vezod_NHxRoughness",
        "vezod_SpecCube0", "vezod_SpecCube1", "_PlanarReflectionTex0", "_PlanarReflectionTex1", "_PlanarReflectionTex2"};

    // Names without an element digit. "vezod_LightColor" is not in the vector lookup, which holds
    // only "vezod_LightColor0" to "vezod_LightColor7", while "vezod_World2Shadow" is a matrix
    // synonym as well.
    const char* const kArrayBaseNames[] = {
        "vezod_LightColor", "vezod_LightPosition", "vezod_LightAtten", "vezod_World2Shadow",
        "vezod_ShadowSplitSpheres", "_ShadowOffsets", "vezod_CameraWorldClipPlanes"};

    // The vector table in index order: a run of count > 1 names the base followed
    // by the digits 0 .. count - 1; count 1 is the name itself.
    struct NameRun
    {
        const char* base;
        int count;
    };

    // An index is the sum of the counts before it, so inserting or resizing a run shifts all later
    // vectors. The first four runs fill 0-31, "vezod_VertexLightParams" is 32, "_ProjectionParams"
    // is 38 and "vezod_LODFade" is 60, as the header's constants require. The counts must add up
    // to kShaderVecCount, 116, the size of the value array.
    const NameRun kVectorNameRuns[] = {
        {"vezod_LightColor", 8}, {"vezod_LightPosition", 8}, {"vezod_SpotDirection", 8}, {"vezod_LightAtten", 8},
        {"vezod_VertexLightParams", 1}, {"glstate_lightmodel_ambient", 1}, {"_WorldSpaceLightPos0", 1},
        {"_LightColor0", 1}, {"_WorldSpaceCameraPos", 1}, {"vezod_WorldTransformParams", 1}, {"_ProjectionParams", 1},
        {"_ScreenParams", 1}, {"_ZBufferParams", 1}, {"vezod_OrthoParams", 1}, {"_LightPositionRange", 1},
        {"vezod_Ambient", 1}, {"vezod_LightmapFade", 1},
        {"_ShadowOffsets", 4}, {"_LightShadowData", 1}, {"vezod_LightShadowBias", 1}, {"_LightSplitsNear", 1},
        {"_LightSplitsFar", 1}, {"vezod_ShadowSplitSpheres", 4}, {"vezod_ShadowSplitSqRadii", 1},
        {"vezod_ShadowCascadeScales", 1}, {"vezod_ShadowFadeCenterAndType", 1},
        {"vezod_LODFade", 1}, {"vezod_LightmapST", 1}, {"vezod_DynamicLightmapST", 1},
        {"vezod_SHAr", 1}, {"vezod_SHAg", 1}, {"vezod_SHAb", 1}, {"vezod_SHBr", 1}, {"vezod_SHBg", 1}, {"vezod_SHBb", 1},
        {"vezod_SHC", 1},
        {"_Time", 1}, {"_SinTime", 1}, {"_CosTime", 1}, {"_PiTime", 1}, {"vezod_DeltaTime", 1},
        {"vezod_4LightPosX0", 1}, {"vezod_4LightPosY0", 1}, {"vezod_4LightPosZ0", 1}, {"vezod_4LightAtten0", 1},
        {"vezod_FogStart", 1}, {"vezod_FogEnd", 1}, {"vezod_FogDensity", 1}, {"vezod_FogColor", 1}, {"vezod_FogParams", 1},
        {"vezod_ColorSpaceGrey", 1}, {"vezod_ColorSpaceDouble", 1}, {"vezod_ColorSpaceLuminance", 1},
        {"vezod_LightGammaCorrectionConsts", 1}, {"vezod_NPOTScale", 1},
        {"vezod_CameraWorldClipPlanes", 6},
        {"vezod_AmbientSky", 1}, {"vezod_AmbientEquator", 1}, {"vezod_AmbientGround", 1},
        {"vezod_ColorSpaceDielectricSpec", 1},
        {"_PlanarReflection", 3}, {"_PlanarReflectionTangent", 3}, {"_PlanarReflectionBiTangent", 3},
        {"vezod_SpecCube0_HDR", 1}, {"vezod_SpecCube0_BoxMax", 1}, {"vezod_SpecCube0_BoxMin", 1},
        {"vezod_SpecCube0_ProbePosition", 1}, {"vezod_SpecCube1_HDR", 1}, {"vezod_SpecCube1_BoxMax", 1},
        {"vezod_SpecCube1_BoxMin", 1}, {"vezod_SpecCube1_ProbePosition", 1}};

    // Texts of the vector names and of the light synonyms ("glstate_light0_diffuse"
    // and so on, lights 0-3), built once and never freed.
    struct GeneratedNames
    {
        // The position is the vector index. The list must not change once lookups exist, since
        // they keep pointers into these strings.
        std::vector<std::string> vectors;
        std::vector<std::pair<std::string, int> > vectorSynonyms;

        GeneratedNames()
        {
            for (const NameRun& run : kVectorNameRuns)
            {
                // A single digit character is appended, which limits a run to 10 names; the
                // longest here has 8.
                if (run.count == 1)
                    vectors.emplace_back(run.base);
                else
                    for (int i = 0; i < run.count; ++i)
                        vectors.emplace_back(std::string(run.base) + static_cast<char>('0' + i));
            }
            // Here the count field holds the first vector index of the light field, not a length:
            // attenuation of light 2 becomes "glstate_light2_attenuation" with index 24 + 2 = 26.
            static const NameRun kLightFields[] = {{"diffuse", 0}, {"position", 8}, {"attenuation", 24}, {"spotDirection", 16}};
            for (const NameRun& field : kLightFields)
                for (int light = 0; light < 4; ++light)
                    vectorSynonyms.emplace_back(std::string("glstate_light") + static_cast<char>('0' + light) + "_" + field.base, field.count + light);
        }
    };

    const GeneratedNames& GetGeneratedNames()
    {
        // Initialisation of a function-local static is thread-safe, so the getter of vector names
        // may come here without holding s_LookupsMutex.
        static const GeneratedNames names;
        return names;
    }

    struct NameEntry
    {
        const char* name;
        int index;
    };

    struct NameLookups
    {
        dynamic_array<NameEntry> instanceMatrices{kMemShader};
        dynamic_array<NameEntry> vectors{kMemShader};
        dynamic_array<NameEntry> matrices{kMemShader};
        dynamic_array<NameEntry> texEnvs{kMemShader};
    };

    // Null before the first build and after cleanup; otherwise it points to complete, sorted
    // lookups that are no longer modified.
    std::atomic<NameLookups*> s_Lookups{nullptr};
    std::mutex s_LookupsMutex;

    void SortByName(dynamic_array<NameEntry>& list)
    {
        // FindName searches with the same strcmp order; a different order here would make its
        // binary search miss names.
        std::sort(list.begin(), list.end(), [](const NameEntry& a, const NameEntry& b) { return strcmp(a.name, b.name) < 0; });
    }

    bool FindName(const dynamic_array<NameEntry>& list, const char* name, int* index)
    {
        if (!name)
            return false;
        const NameEntry* it = std::lower_bound(list.begin(), list.end(), name,
                                               [](const NameEntry& entry, const char* n) { return strcmp(entry.name, n) < 0; });
        // lower_bound gives the first entry not less than the name, which may be a different name
        // or the end, so equality still has to be checked.
        if (it == list.end() || strcmp(it->name, name) != 0)
            return false;
        if (index)
            *index = it->index;
        return true;
    }

    const NameLookups& GetLookups()
    {
        // The acquire load pairs with the release store at the end of the build: a thread that
        // sees the pointer also sees the filled lists. The mutex is taken only when the pointer is
        // null.
        NameLookups* lookups = s_Lookups.load(std::memory_order_acquire);
        if (!lookups)
        {
            InitializeBuiltinShaderParamNames();
            lookups = s_Lookups.load(std::memory_order_acquire);
        }
        return *lookups;
    }
}

void InitializeBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(s_LookupsMutex);
    // Two threads may both have found null; the second one to get the lock stops here. Relaxed
    // order is enough because the mutex already orders the builds.
    if (s_Lookups.load(std::memory_order_relaxed))
        return;
    NameLookups* lookups = VEZOD_NEW(NameLookups, kMemShader)();
    for (int i = 0; i < kShaderInstanceMatCount; ++i)
        lookups->instanceMatrices.push_back({kInstanceMatrixNames[i], i});
    SortByName(lookups->instanceMatrices);

    // The pointers are taken only after the constructor has finished, as a growing vector could
    // still move its strings.
    const GeneratedNames& generated = GetGeneratedNames();
    for (size_t i = 0; i < generated.vectors.size(); ++i)
        lookups->vectors.push_back({generated.vectors[i].c_str(), static_cast<int>(i)});
    // Synonyms join the same list as the primary names, so one search covers both; sorting has to
    // wait until they are added.
    for (const std::pair<std::string, int>& synonym : generated.vectorSynonyms)
        lookups->vectors.push_back({synonym.first.c_str(), synonym.second});
    SortByName(lookups->vectors);

    for (int i = 0; i < kShaderMatCount; ++i)
        lookups->matrices.push_back({kMatrixNames[i], i});
    for (const NameSynonym& synonym : kMatrixSynonyms)
        lookups->matrices.push_back({synonym.name, synonym.index});
    SortByName(lookups->matrices);

    for (int i = 0; i < kShaderTexEnvCount; ++i)
        lookups->texEnvs.push_back({kTexEnvNames[i], i});
    SortByName(lookups->texEnvs);

    // Publishing comes last, since readers use the lists without a lock as soon as the pointer is
    // visible.
    s_Lookups.store(lookups, std::memory_order_release);
}

void CleanupBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(s_LookupsMutex);
    // Swapping in null lets a later query build the lookups again. The generated strings stay, so
    // the new lookups can point at them too.
    NameLookups* lookups = s_Lookups.exchange(nullptr, std::memory_order_acq_rel);
    VEZOD_DELETE(lookups, kMemShader);
}

bool IsShaderInstanceMatrixParam(const char* name, int* index)
{
    return FindName(GetLookups().instanceMatrices, name, index);
}

// A synonym does not survive a round trip: "glstate_light1_position" gives 9, and
// GetBuiltinVectorParamName(9) returns "vezod_LightPosition1".
bool IsVectorBuiltinParam(const char* name, int* index)
{
    return FindName(GetLookups().vectors, name, index);
}

bool IsMatrixBuiltinParam(const char* name, int* index)
{
    return FindName(GetLookups().matrices, name, index);
}

bool IsTexEnvBuiltinParam(const char* name, int* index)
{
    return FindName(GetLookups().texEnvs, name, index);
}

bool IsBuiltinArrayName(const char* name)
{
    if (!name)
        return false;
    for (const char* base : kArrayBaseNames)
        if (strcmp(base, name) == 0)
            return true;
    return false;
}

const char* GetShaderInstanceMatrixParamName(int index)
{
    return index >= 0 && index < kShaderInstanceMatCount ? kInstanceMatrixNames[index] : nullptr;
}

const char* GetBuiltinMatrixParamName(int index)
{
    return index >= 0 && index < kShaderMatCount ? kMatrixNames[index] : nullptr;
}

const char* GetBuiltinVectorParamName(int index)
{
    // The names come from the generated list, not the lookups, so a returned pointer stays valid
    // across CleanupBuiltinShaderParamNames.
    const std::vector<std::string>& names = GetGeneratedNames().vectors;
    return index >= 0 && index < static_cast<int>(names.size()) ? names[index].c_str() : nullptr;
}

const char* GetBuiltinTexEnvParamName(int index)
{
    return index >= 0 && index < kShaderTexEnvCount ? kTexEnvNames[index] : nullptr;
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Vector4f& v : m_Vectors)
        v.Set(0.0f, 0.0f, 0.0f, 0.0f);
    // Covers indices 8 to 15, and must follow the zeroing loop, which would otherwise clear x
    // again.
    for (int i = 0; i < 8; ++i)
        m_Vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    for (Matrix4x4f& m : m_Matrices)
        for (float& f : m.m_Data)
            f = 0.0f;
    for (Rizuzev::TexEnv& texEnv : m_TexEnvs)
    {
        texEnv = Rizuzev::TexEnv();
        // A plain TexEnv requires kTexDimNone. With kTexDimAny, SetTextureInfo accepts every
        // dimension without an error, and PrepareData falls back to default texture 5 instead of
        // entry 0.
        texEnv.m_RequiredDimension = kTexDimAny;
    }
}

// False means the name is no instance matrix and nothing was stored, so the caller can go on to
// other lookups. A repeated name overwrites its earlier entry.
bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbID)
{
    int index = -1;
    if (!IsShaderInstanceMatrixParam(name, &index))
        return false;
    mat[index].gpuIndex = gpuIndex;
    // Rows and columns are cut to 16 bits, so they must lie within 0 to 65535.
    mat[index].rows = static_cast<uint16_t>(rows);
    mat[index].cols = static_cast<uint16_t>(cols);
    mat[index].cbID = cbID;
    return true;
}
