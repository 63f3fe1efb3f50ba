/*
 * Turns GLSL text holding several stages into a linked GL program, reflects its uniforms and later
 * sends values to them. The constructor runs the chain: Create splits the text, CompileProgram
 * compiles, binds attributes and links, FillParams lists the parameters, and the uniform cache is
 * sized from that list. ApplyGpuProgramGLES then reads a packed value buffer in the order of the
 * parameter lists, while ApplyMaterialPropertyBlockGLES looks up single values by name. Scalar and
 * vector uniforms can pass through a per-program cache of the bits last sent; matrices go straight
 * to GL.
 */
#include "Runtime/OpenGL/Core/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Core/ApiGLES.h"
#include "Runtime/OpenGL/Core/DeviceStateGLES.h"
#include "Runtime/OpenGL/Core/GLESConstants.h"
#include "Runtime/OpenGL/Core/GfxDeviceGLES.h"

namespace
{
    // Longest name asked of GL. The buffer in FillParamsBaseGLES is one byte larger, so a
    // terminator still fits at index 1024 when a reported length is clamped to this maximum.
    const int kGlslMaxNameLength = 1024;
    // Larger arrays are reported and cut to this many elements, so the last reflected element of a
    // cut array colors is colors98.
    const int kGlslMaxArraySize = 99;
    // A member of a uniform-block array lies 16 bytes after the previous one.
    const int kBlockElementStride = 16;

    // One vertex input: two spellings of the attribute a shader may use, the engine channel that
    // feeds it, the location it is bound to and the component recorded as a bit in
    // BindVProgAttrbutes.
    struct GlslAttributeSlot
    {
        const char* name;
        const char* alternate;
        const char* channel;
        int location;
        VertexComponent component;
    };
    // For texture coordinate n the location is n + 3 and the component n + 4, so TexCoord2 has
    // location 5 and component 6. The tangent search in BindVProgAttrbutes relies on that
    // difference of one. The entry with location -1 is never bound.
    const GlslAttributeSlot kGlslAttributeSlots[12] = {
        {"_glesVertex", "in_POSITION0", "Vertex", 0, kVertexCompVertex},
        {"_glesColor", "in_COLOR0", "Color", 1, kVertexCompColor},
        {"_glesNormal", "in_NORMAL0", "Normal", 2, kVertexCompNormal},
        {"_gles_unused__", "_gles_unused__", "", -1, static_cast<VertexComponent>(3)},
        {"_glesMultiTexCoord0", "in_TEXCOORD0", "TexCoord", 3, static_cast<VertexComponent>(4)},
        {"_glesMultiTexCoord1", "in_TEXCOORD1", "TexCoord1", 4, static_cast<VertexComponent>(5)},
        {"_glesMultiTexCoord2", "in_TEXCOORD2", "TexCoord2", 5, static_cast<VertexComponent>(6)},
        {"_glesMultiTexCoord3", "in_TEXCOORD3", "TexCoord3", 6, static_cast<VertexComponent>(7)},
        {"_glesMultiTexCoord4", "in_TEXCOORD4", "TexCoord4", 7, static_cast<VertexComponent>(8)},
        {"_glesMultiTexCoord5", "in_TEXCOORD5", "TexCoord5", 8, static_cast<VertexComponent>(9)},
        {"_glesMultiTexCoord6", "in_TEXCOORD6", "TexCoord6", 9, static_cast<VertexComponent>(10)},
        {"_glesMultiTexCoord7", "in_TEXCOORD7", "TexCoord7", 10, static_cast<VertexComponent>(11)},
    };

    struct GlslNameRemap
    {
        const char* glName;
        const char* engineName;
    };
    // Names are matched whole, so an array index is part of the name and each light has entries of
    // its own. The size is written out: a number larger than the list would leave null names for
    // strcmp to read.
    const GlslNameRemap kglslesProperties[22] = {
        {"gl_ProjectionMatrix", "glstate_matrix_projection"},
        {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
        {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
        {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
        {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
        {"_glesLightSource[0].diffuse", "vezod_LightColor0"},
        {"_glesLightSource[1].diffuse", "vezod_LightColor1"},
        {"_glesLightSource[2].diffuse", "vezod_LightColor2"},
        {"_glesLightSource[3].diffuse", "vezod_LightColor3"},
        {"_glesLightSource[0].position", "vezod_LightPosition0"},
        {"_glesLightSource[1].position", "vezod_LightPosition1"},
        {"_glesLightSource[2].position", "vezod_LightPosition2"},
        {"_glesLightSource[3].position", "vezod_LightPosition3"},
        {"_glesLightSource[0].spotDirection", "vezod_SpotDirection0"},
        {"_glesLightSource[1].spotDirection", "vezod_SpotDirection1"},
        {"_glesLightSource[2].spotDirection", "vezod_SpotDirection2"},
        {"_glesLightSource[3].spotDirection", "vezod_SpotDirection3"},
        {"_glesLightSource[0].atten", "vezod_LightAtten0"},
        {"_glesLightSource[1].atten", "vezod_LightAtten1"},
        {"_glesLightSource[2].atten", "vezod_LightAtten2"},
        {"_glesLightSource[3].atten", "vezod_LightAtten3"},
        {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
    };

    // A range test on enum values, which holds only while the ES levels lie together between these
    // two ends.
    bool IsESLevel(GfxDeviceLevelGL level) { return level >= kGfxLevelES2 && level <= kGfxLevelES31AEP; }

    std::string TrimStageText(const std::string& text)
    {
        const char* blanks = " \n\t";
        const size_t begin = text.find_first_not_of(blanks);
        // Text made of blanks alone becomes empty, which CompileProgram takes as "no such stage"
        // for geometry, hull and domain.
        if (begin == std::string::npos)
            return std::string();
        return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
    }

    int CountOccurrences(const std::string& text, const char* what)
    {
        int count = 0;
        // The search resumes one character after the start of each hit, so overlapping matches
        // would be counted too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    // Sets one uniform of one to four components in the program currently in use. For the integer
    // types values[0] to values[3] are all read whatever the count, so callers must pass four
    // readable floats even for a scalar.
    void SendUniform(ShaderParamType type, int location, const float* values, int components)
    {
        if (type == kShaderParamFloat)
        {
            switch (components)
            {
                case 1: gGL->glUniform1fv(location, 1, values); break;
                case 2: gGL->glUniform2fv(location, 1, values); break;
                case 3: gGL->glUniform3fv(location, 1, values); break;
                case 4: gGL->glUniform4fv(location, 1, values); break;
                default: break;
            }
            return;
        }
        // Integers and bools arrive as floats: truncated towards zero (1.9 is 1, -1.9 is -1).
        const GLint ints[4] = {static_cast<GLint>(values[0]), static_cast<GLint>(values[1]), static_cast<GLint>(values[2]),
                               static_cast<GLint>(values[3])};
        switch (components)
        {
            case 1: gGL->glUniform1iv(location, 1, ints); break;
            case 2: gGL->glUniform2iv(location, 1, ints); break;
            case 3: gGL->glUniform3iv(location, 1, ints); break;
            case 4: gGL->glUniform4iv(location, 1, ints); break;
            default: break;
        }
    }

    // Skips the GL call when the location already holds the same bits. The slots mirror the
    // uniforms of one program, so a cached location should be set only through its cache: after a
    // direct send the slot is out of date, and a later call that matches it would be dropped.
    // Locations outside the cache are sent every time.
    void CachedUniformN(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values, int components)
    {
        if (location >= 0 && location < cache.count)
        {
            // Compared as bit patterns, word by word: a call to memcmp for
            // one to four words costs more than the compare, and bits (not
            // float equality) are what tell a changed value, NaN and -0 included.
            // Each word is loaded on its own, at a size the compiler knows:
            // a copy of a run-time length is a library call per uniform.
            uint32_t* slot = cache.slots + static_cast<size_t>(location) * 4;
            uint32_t bits[4];
            bool same = true;
            // There is no early exit on a difference, because the store loop below needs every
            // word of bits filled. The floats are compared before conversion, so an int going from
            // 1.2 to 1.7 is sent again although both become 1.
            for (int i = 0; i < components; ++i)
            {
                memcpy(&bits[i], values + i, sizeof(uint32_t));
                same &= slot[i] == bits[i];
            }
            if (same)
                return;
            for (int i = 0; i < components; ++i)
                slot[i] = bits[i];
        }
        SendUniform(type, location, values, components);
    }

    void CachedUniformByCount(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values, int components)
    {
        // A count of 0 belongs to the entry that stands for a whole array. Its elements have
        // entries of their own, so nothing is sent for it.
        if (components >= 1 && components <= 4)
            CachedUniformN(cache, type, location, values, components);
    }

    bool IsImageType(GLenum type)
    {
        switch (type)
        {
            case glconst::IMAGE_2D: case glconst::IMAGE_3D: case glconst::IMAGE_CUBE: case glconst::IMAGE_2D_ARRAY:
            case glconst::INT_IMAGE_2D: case glconst::INT_IMAGE_3D: case glconst::INT_IMAGE_CUBE: case glconst::INT_IMAGE_2D_ARRAY:
            case glconst::UNSIGNED_INT_IMAGE_2D: case glconst::UNSIGNED_INT_IMAGE_3D: case glconst::UNSIGNED_INT_IMAGE_CUBE:
            case glconst::UNSIGNED_INT_IMAGE_2D_ARRAY:
                return true;
            default:
                return false;
        }
    }

    // (type, components) of a scalar or vector uniform type; components 0 for every other type.
    void VectorShape(GLenum type, ShaderParamType& paramType, int& components)
    {
        paramType = kShaderParamFloat;
        components = 0;
        switch (type)
        {
            case glconst::FLOAT: components = 1; break;
            case glconst::FLOAT_VEC2: components = 2; break;
            case glconst::FLOAT_VEC3: components = 3; break;
            case glconst::FLOAT_VEC4: components = 4; break;
            case glconst::INT: paramType = kShaderParamInt; components = 1; break;
            case glconst::INT_VEC2: paramType = kShaderParamInt; components = 2; break;
            case glconst::INT_VEC3: paramType = kShaderParamInt; components = 3; break;
            case glconst::INT_VEC4: paramType = kShaderParamInt; components = 4; break;
            case glconst::BOOL: paramType = kShaderParamBool; components = 1; break;
            case glconst::BOOL_VEC2: paramType = kShaderParamBool; components = 2; break;
            case glconst::BOOL_VEC3: paramType = kShaderParamBool; components = 3; break;
            case glconst::BOOL_VEC4: paramType = kShaderParamBool; components = 4; break;
            case glconst::UNSIGNED_INT: paramType = kShaderParamUInt; components = 1; break;
            case glconst::UNSIGNED_INT_VEC2: paramType = kShaderParamUInt; components = 2; break;
            case glconst::UNSIGNED_INT_VEC3: paramType = kShaderParamUInt; components = 3; break;
            case glconst::UNSIGNED_INT_VEC4: paramType = kShaderParamUInt; components = 4; break;
            default: break;
        }
    }

    // Adds one entry for a plain vector; for an array, one for the whole and one per element. An
    // array colors of 3 gives colors, colors0, colors1 and colors2. cut is the length of the bare
    // name within nameBuffer and matters only for arrays.
    void AddSizedVectorParamGLES(GpuProgramParameters& params, ShaderParamType type, GLuint program, int components, int location, int arraySize,
                                 int cbIndex, const char* name, std::string& nameBuffer, size_t cut, PropertyNamesSet* names)
    {
        if (arraySize <= 1)
        {
            params.AddVectorParam(location, type, components, name, cbIndex, names);
            return;
        }
        // Array names are built from nameBuffer and not from name, so a remapped name takes effect
        // only in the single case above.
        const std::string bare = nameBuffer.substr(0, cut);
        // GL reports -1 here for a member of a uniform block, and that decides below whether
        // elements are addressed by location or by byte offset.
        const int bareLocation = gGL->glGetUniformLocation(program, bare.c_str());
        // The whole array is entered with 0 components, a count for which CachedUniformByCount
        // sends nothing.
        params.AddVectorParam(bareLocation != -1 ? bareLocation : location, type, 0, bare.c_str(), cbIndex, names);
        for (int j = 0; j < arraySize; ++j)
        {
            const std::string element = bare + std::to_string(j);
            // Outside a block GL is asked for the location of each element. In a block the byte
            // offset is computed: a member at offset 32 has its elements at 32, 48 and 64.
            const int elementLocation =
                bareLocation != -1 ? gGL->glGetUniformLocation(program, (bare + "[" + std::to_string(j) + "]").c_str()) : location + kBlockElementStride * j;
            params.AddVectorParam(elementLocation, type, components, element.c_str(), cbIndex, names);
        }
    }

    // Matrix counterpart of AddSizedVectorParamGLES, but an array gets no entry for the whole:
    // bones of 2 gives just bones0 and bones1, with the locations GL reports for bones[0] and
    // bones[1].
    void AddSizedMatrixParamGLES(GpuProgramParameters& params, GLuint program, int rows, int columns, int location, int arraySize, int cbIndex,
                                 const char* name, std::string& nameBuffer, size_t cut, PropertyNamesSet* names)
    {
        if (arraySize <= 1)
        {
            params.AddMatrixParam(location, kShaderParamFloat, name, rows, columns, cbIndex, names);
            return;
        }
        const std::string bare = nameBuffer.substr(0, cut);
        for (int j = 0; j < arraySize; ++j)
        {
            const int elementLocation = gGL->glGetUniformLocation(program, (bare + "[" + std::to_string(j) + "]").c_str());
            params.AddMatrixParam(elementLocation, kShaderParamFloat, (bare + std::to_string(j)).c_str(), rows, columns, cbIndex, names);
        }
    }

    GpuProgram* CreateGlesGlslProgram(const char* source, CreateGpuProgramOutput& output)
    {
        // The caller receives ownership of the new object. source must not be null, since a
        // std::string is built from it.
        return new GlslGpuProgramGLES(source, output);
    }

    // The GL core device makes its "!!GLES*" and "!!GL4x" programs through the shared factory.
    struct RegisterGlesGlslFactory
    {
        // Runs during static initialisation, as the constructor of the static object declared with
        // the type.
        RegisterGlesGlslFactory() { GetGpuProgramFactories().glesGLSL = CreateGlesGlslProgram; }
    } s_RegisterGlesGlslFactory;
}

// ---- Uniform cache ----

void UniformCacheGLES::Create(const GpuProgramParameters& params)
{
    // Releases the slots of an earlier call, so calling Create again does not leak them.
    Destroy();
    int highest = -1;
    // Only single scalars and vectors count towards the size. With such uniforms at locations 0, 3
    // and 7 the count is 8 and the table takes 8 * 16 = 128 bytes, four words per location, with
    // the gaps left unused.
    for (const GpuProgramParameters::ValueParameter& parameter : params.GetValueParamsReady())
        if (!parameter.m_IsMatrix && parameter.m_RowCount == 1 && parameter.m_ArraySize == 1)
            highest = std::max(highest, parameter.m_Index);
    count = highest + 1;
    if (count <= 0)
    {
        count = 0;
        return;
    }
    slots = static_cast<uint32_t*>(VEZOD_MALLOC_ALIGNED(kMemShader, static_cast<size_t>(count) * 16, 16));
    // Every word becomes 0xFFFFFFFF, which as a float is a NaN. No ordinary number has these bits,
    // so the first value set at each location differs from its slot and reaches GL.
    memset(slots, 0xFF, static_cast<size_t>(count) * 16);
}

// Can be called more than once, because the pointer and the count are reset. With a count of 0
// every location lies outside the cache and CachedUniformN sends it directly.
void UniformCacheGLES::Destroy()
{
    if (slots)
        VEZOD_FREE(kMemShader, slots);
    slots = nullptr;
    count = 0;
}

// These four variants fix the component count in the call and so need no range check, unlike
// CachedUniformByCount.
void CachedUniform1(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniformN(cache, type, location, values, 1); }
void CachedUniform2(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniformN(cache, type, location, values, 2); }
void CachedUniform3(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniformN(cache, type, location, values, 3); }
void CachedUniform4(UniformCacheGLES& cache, ShaderParamType type, int location, const float* values) { CachedUniformN(cache, type, location, values, 4); }

const char* GetGLSLPropertyNameRemapGLES(const char* name)
{
    // Null in gives null out. Null is also the answer for a name without a mapping, and
    // FillParamsBaseGLES then keeps the name it had.
    if (name == nullptr)
        return nullptr;
    for (const GlslNameRemap& remap : kglslesProperties)
        if (strcmp(remap.glName, name) == 0)
            return remap.engineName;
    // The prefix is 11 characters long, so "hlslcc_zcmpShadowMap" gives "ShadowMap". The result
    // points into the caller's string and is valid only as long as that string is unchanged.
    if (strncmp(name, "hlslcc_zcmp", 11) == 0)
        return name + 11;
    return nullptr;
}

// ---- Creation ----

GlslGpuProgramGLES::GlslGpuProgramGLES(const std::string& text, CreateGpuProgramOutput& output)
{
    m_ProgramKind = kProgramKindVertexFragment;
    // Empty text ends construction here: nothing is compiled, no parameters are created and the
    // flag below is not raised.
    if (text.empty())
        return;
    // The program counts as unsupported until every step has passed, so each early return leaves
    // the right answer behind.
    m_NotSupported = true;
    const char* shaderName = output.shaderName ? output.shaderName : "<unknown>";
    if (!Create(text, *output.CreateChannelAssigns()))
    {
        printf_console("Note: Creation of internal variant of shader '%s' failed.\n", shaderName);
        return;
    }
    GpuProgramParameters* params = output.CreateParams();
    FillParams(m_Program, *params, output.propertyNames);
    // Has to follow FillParams, because the table is sized by the highest location found in the
    // parameter list.
    m_UniformCache.Create(*params);
    // Reflection gives each sampler a texture unit of its own, so the number of texture parameters
    // is the number of units needed. With a limit of 16, 16 samplers pass and 17 do not.
    if (static_cast<int>(params->GetTextureParams().size()) <= gGraphicsCaps.maxTexImageUnits)
        m_NotSupported = false;
    else
        printf_console("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", shaderName);
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // Comes before the deletion, since GL may hand the same program name out again and a
    // remembered name would then seem to be active already.
    gles::ForgetActiveProgram(this);
    // Without the API object no GL name can be deleted, but the memory of the cache is still
    // released below.
    if (gGL)
    {
        for (GLuint& shader : m_Shaders)
            if (shader != 0)
                gGL->DeleteShader(shader);
        if (m_Program != 0)
            gGL->DeleteProgram(m_Program);
    }
    m_UniformCache.Destroy();
}

// Splits the combined text into stages and passes them to CompileProgram. Returns false when a
// shader or the program fails; on success channels holds the vertex inputs the shader names.
bool GlslGpuProgramGLES::Create(const std::string& text, ChannelAssigns& channels)
{
    std::string rest, next;
    // rest and next swap roles from call to call, so each call reads what the previous one left
    // and never writes to the string it is reading. After the HULL call the final remainder is in
    // rest.
    const std::string vertexBlock = glsl::ExtractDefineBlock("VERTEX", text, &rest);
    const std::string fragmentBlock = glsl::ExtractDefineBlock("FRAGMENT", rest, &next);
    const std::string geometryBlock = glsl::ExtractDefineBlock("GEOMETRY", next, &rest);
    const std::string domainBlock = glsl::ExtractDefineBlock("DOMAIN", rest, &next);
    const std::string hullBlock = glsl::ExtractDefineBlock("HULL", next, &rest);
    // The text that belongs to no stage block is shared, and it is put in front of the block of
    // each stage that is built.
    const std::string& common = rest;
    // Blocks of one or two characters hold nothing a stage could be made of.
    auto stage = [&common](const std::string& block, bool always) { return always || block.size() >= 3 ? TrimStageText(common + block) : std::string(); };
    // Vertex and fragment are built even from an empty block, out of the shared text alone. The
    // other three become empty strings when their block is too short, which tells CompileProgram
    // to leave the stage out.
    return CompileProgram(stage(vertexBlock, true), stage(fragmentBlock, true), stage(geometryBlock, false), stage(hullBlock, false),
                          stage(domainBlock, false), channels);
}

// Compiles the stages, links them and records which ones exist. Shader names are stored in
// m_Shaders, where the destructor deletes them, so the early returns do no clean-up of shaders.
bool GlslGpuProgramGLES::CompileProgram(const std::string& vertexIn, const std::string& fragmentIn, const std::string& geometry, const std::string& hull,
                                        const std::string& domain, ChannelAssigns& channels)
{
    ApiGLES& api = *gGL;
    std::string vertex = vertexIn, fragment = fragmentIn;
    if (IsESLevel(api.GetLevel()))
    {
        // GLSL allows nothing but white space and comments before a #version line, hence the
        // insertion at index 0. A text that already names a version is left alone.
        if (vertex.find("#version") == std::string::npos)
            vertex.insert(0, "#version 100\n");
        if (fragment.find("#version") == std::string::npos)
            fragment.insert(0, "#version 100\n");
    }
    if (!vertex.empty())
    {
        // The use of vertex textures is judged by searching the source text, so a mere mention of
        // texture2D or tex2D counts, even in a comment. On a device without them such a vertex
        // shader is not created.
        if (gGraphicsCaps.gles.hasVertexTextures || (vertex.find("texture2D") == std::string::npos && vertex.find("tex2D") == std::string::npos))
            m_Shaders[kSlotVertex] = api.CreateShader(gl::kVertexShaderStage, vertex.c_str());
        else
            ErrorString("GLES20: vprog textures are used, but not supported.\n");
    }
    m_Shaders[kSlotFragment] = CompileFragmentShader(fragment);
    if (!geometry.empty())
        m_Shaders[kSlotGeometry] = api.CreateShader(gl::kGeometryShaderStage, geometry.c_str());
    if (!hull.empty())
        m_Shaders[kSlotHull] = api.CreateShader(gl::kTessControlShaderStage, hull.c_str());
    if (!domain.empty())
        m_Shaders[kSlotDomain] = api.CreateShader(gl::kTessEvaluationShaderStage, domain.c_str());
    // All present stages are created before the first is checked, and one failure ends the attempt
    // before a program object is made.
    for (GLuint& shader : m_Shaders)
        if (shader != 0 && !api.CheckShader(shader))
            return false;

    m_Program = api.CreateGraphicsProgram(m_Shaders[kSlotVertex], m_Shaders[kSlotHull], m_Shaders[kSlotDomain], m_Shaders[kSlotGeometry],
                                          m_Shaders[kSlotFragment]);
    if (m_Program == 0)
        return false;
    // Attribute locations take effect only at the next link, so this has to stand between creating
    // the program and linking it.
    BindVProgAttrbutes(channels, vertex, m_Program);
    api.LinkProgram(m_Program);
    if (!api.CheckProgram(m_Program))
    {
        if (m_Program != 0)
            api.DeleteProgram(m_Program);
        return false;
    }
    // The stage flags are set only once the link has succeeded, so a failed program does not claim
    // any stage.
    m_HasStage[kSlotVertex] = true;
    m_HasStage[kSlotFragment] = true;
    m_HasStage[kSlotGeometry] = !geometry.empty();
    m_HasStage[kSlotHull] = !hull.empty();
    m_HasStage[kSlotDomain] = !domain.empty();
    // Both queries below read properties of a linked program and are valid only when it contains
    // the stage in question. The patch size is later handed to UseGLSLProgram each time the
    // program is made current.
    if (m_HasStage[kSlotHull])
        api.glGetProgramiv(m_Program, glconst::TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_HasStage[kSlotGeometry])
        api.glGetProgramiv(m_Program, glconst::GEOMETRY_INPUT_TYPE, &m_GeometryInputType);
    return true;
}

// Creates the fragment shader from a copy of the text, to which a default float precision may be
// added on the ES 2 level. The result is not checked here; CompileProgram does that with the other
// stages.
GLuint CompileFragmentShader(const std::string& textIn)
{
    ApiGLES& api = *gGL;
    std::string text = textIn;
    // Fragment shaders in GLSL ES have no default precision for float, so a float declared ahead
    // of the shader's own precision statement would not compile. Text without such a statement is
    // passed on unchanged.
    if (api.GetLevel() == kGfxLevelES2 &&
        (text.find("precision highp float") != std::string::npos || text.find("precision mediump float") != std::string::npos))
    {
        // After the leading white space and preprocessor lines, where a precision statement may stand.
        size_t cut = 0;
        // Each round skips blanks, then one line starting with '#'. For "#version 100\n#define A
        // 1\nvarying vec2 uv;" two lines are skipped and cut ends at the 'v' of varying. Running
        // out of text leaves npos, and the statement is then appended at the end.
        for (;;)
        {
            cut = text.find_first_not_of(" \t\r\n", cut);
            if (cut == std::string::npos || text[cut] != '#')
                break;
            cut = text.find('\n', cut);
            if (cut == std::string::npos)
                break;
        }
        if (cut == std::string::npos)
            cut = text.size();
        // The shader's own precision statement comes later in the text and takes over from there,
        // so the inserted one governs only the code in between.
        text.insert(cut, gGraphicsCaps.gles.hasHighPrecisionFragment ? "precision highp float;\n" : "precision mediump float;\n");
    }
    return api.CreateShader(gl::kFragmentShaderStage, text.c_str());
}

// Chooses attribute locations by looking for known names in the vertex source and records the
// matching engine channels in channels. Returns false, with the remaining slots unbound, once a
// name needs a location beyond the limit.
bool BindVProgAttrbutes(ChannelAssigns& channels, const std::string& vertexText, GLuint program)
{
    // The highest location in the table is 10, so 11 covers it. On a device with 8 attributes,
    // locations 0 to 7 pass and TexCoord5 at location 8 is refused.
    const int limit = std::min(gGraphicsCaps.gles.maxVertexAttribs, 11);
    // Components whose attribute got a location, with or without an engine channel
    // (texture coordinates 4 to 7 have none): the tangent must not share one.
    uint32_t boundComponents = 0;
    for (const GlslAttributeSlot& slot : kGlslAttributeSlots)
    {
        for (const char* name : {slot.name, slot.alternate})
        {
            // Both spellings are tried for each slot, and either may be the one the source
            // contains. Binding a name that is no active attribute is harmless in GL.
            if (vertexText.find(name) == std::string::npos)
                continue;
            if (slot.location >= limit)
            {
                ErrorString("Shader uses too many vertex attributes for this platform");
                return false;
            }
            if (slot.location < 0)
                continue;
            gGL->glBindAttribLocation(program, static_cast<GLuint>(slot.location), name);
            // One bit per component: TexCoord2 with component 6 sets 1 << 6 = 64. The tangent
            // search below reads these bits.
            boundComponents |= 1u << slot.component;
            const ShaderChannel channel = GetShaderChannelFromName(slot.channel);
            if (channel != kShaderChannelNone)
                channels.Bind(channel, slot.component);
        }
    }
    // At least two mentions are required, as for a name that is declared and then used; a single
    // mention binds nothing. The tangent below follows the same rule.
    if (CountOccurrences(vertexText, "INTERNALTESSPOS") >= 2)
    {
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        // The tessellation position takes location 0, the one the table gives to the ordinary
        // vertex position, and is fed by the same channel.
        gGL->glBindAttribLocation(program, 0, vertexText.find("in_INTERNALTESSPOS0") != std::string::npos ? "in_INTERNALTESSPOS0" : "_glesInternalTessPos");
    }
    if (CountOccurrences(vertexText, "TANGENT") >= 2)
    {
        // The first free component from texture coordinate 2 on: with coordinates 2 to 7 all
        // in use the tangent moves past them rather than sharing a location with one.
        for (int k = 6; k <= 26; ++k)
        {
            // With texture coordinates 0 to 2 in use, bits 4, 5 and 6 are set, so k stops at 7 and
            // the tangent gets location 6, the place of TexCoord3. Both maps are needed, because a
            // coordinate without an engine channel shows up only in boundComponents.
            if (((channels.GetTargetMap() | boundComponents) & (1u << k)) != 0)
                continue;
            channels.Bind(kShaderChannelTangent, static_cast<VertexComponent>(k));
            gGL->glBindAttribLocation(program, static_cast<GLuint>(k - 1), vertexText.find("in_TANGENT0") != std::string::npos ? "in_TANGENT0" : "_glesTANGENT");
            break;
        }
    }
    return true;
}

// ---- Reflection ----

void GlslGpuProgramGLES::FillParams(GLuint program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    if (program == 0)
        return;
    // Sampler units are set through the program itself.
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(gles::GetRealDevice());
    // glUniform1i acts on the current program, so this one must be in use before
    // FillParamsBaseGLES assigns the sampler units.
    gles::UseGLSLProgram(device.GetState(), program, UsesTessellation(), m_PatchVertices);
    FillParamsBaseGLES(program, params, names);
    // Tells the device the byte size of each uniform block, under the index of the block's name.
    for (const GpuProgramParameters::ConstantBuffer& buffer : params.GetConstantBuffers())
        device.SetConstantBufferInfo(buffer.m_Name.index, buffer.m_Size);
    // Comes last, after every parameter has been added. The cache and the apply code read the list
    // through GetValueParamsReady.
    params.MakeReady();
}

// Lists everything the linked program exposes: uniform blocks, atomic counter buffers, uniforms,
// then storage blocks. The order matters, since uniforms refer to counter buffers by index and
// storage blocks look up counters found among the uniforms. The program must be current because
// sampler units are set on the way.
void FillParamsBaseGLES(GLuint program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    ApiGLES& api = *gGL;
    const bool compute = gGraphicsCaps.supportsComputeShaders;
    char buffer[kGlslMaxNameLength + 1];

    if (gGraphicsCaps.gles.hasUniformBuffer)
    {
        GLint blocks = 0;
        api.glGetProgramiv(program, glconst::ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            api.glGetActiveUniformBlockName(program, static_cast<GLuint>(i), kGlslMaxNameLength, &length, buffer);
            // The reported length is clamped to 0 to 1024 before it serves as an index, so the
            // terminator stays inside the buffer whatever the driver returns.
            buffer[std::min(std::max(length, 0), kGlslMaxNameLength)] = 0;
            GLint size = 0;
            api.glGetActiveUniformBlockiv(program, static_cast<GLuint>(i), glconst::UNIFORM_BLOCK_DATA_SIZE, &size);
            params.AddConstantBuffer(buffer, size, i);
            // Each block is bound to the point with its own index, the same i that was passed to
            // AddConstantBuffer.
            api.glUniformBlockBinding(program, static_cast<GLuint>(i), static_cast<GLuint>(i));
        }
    }

    std::vector<GLint> counterBindings;
    // The program interface entry points can be missing, so the pointers are tested as well as the
    // capability.
    if (compute && api.glGetProgramInterfaceiv && api.glGetProgramResourceiv)
    {
        params.GetAtomicCounterBuffers().clear();
        GLint count = 0;
        api.glGetProgramInterfaceiv(program, glconst::ATOMIC_COUNTER_BUFFER, glconst::ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = glconst::BUFFER_BINDING;
            GLint binding = -1;
            api.glGetProgramResourceiv(program, glconst::ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(i), 1, &property, 1, nullptr, &binding);
            // Entries are added in the order of GL's buffer index, which lets the index read from
            // a counter uniform select its entry directly.
            params.GetAtomicCounterBuffers().push_back({binding});
        }
    }
    std::map<int, int> counterOfName;   // property name index to its counter buffer binding

    GLint uniforms = 0;
    api.glGetProgramiv(program, glconst::ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        api.glGetActiveUniform(program, static_cast<GLuint>(i), kGlslMaxNameLength, &length, &size, &type, buffer);
        length = std::min(std::max(length, 0), kGlslMaxNameLength);
        buffer[length] = 0;
        // Names starting with gl_ are reserved for GLSL itself and get no parameter.
        if (strncmp(buffer, "gl_", 3) == 0)
            continue;
        std::string nameBuffer(buffer, static_cast<size_t>(length));
        // The result may point into buffer, which is why name is used up before the next round
        // overwrites it.
        const char* remapped = GetGLSLPropertyNameRemapGLES(buffer);

        int location = api.glGetUniformLocation(program, buffer);
        int cbIndex = -1;
        // A uniform without a location is a block member or an atomic counter. The byte offset
        // then stands in for the location, and cbIndex holds the index of the block or, failing
        // that, of the counter buffer. Outside this case cbIndex stays -1, which marks an ordinary
        // uniform.
        if (location == -1)
        {
            const GLuint index = static_cast<GLuint>(i);
            GLint offset = -1, block = -1;
            api.glGetActiveUniformsiv(program, 1, &index, glconst::UNIFORM_OFFSET, &offset);
            api.glGetActiveUniformsiv(program, 1, &index, glconst::UNIFORM_BLOCK_INDEX, &block);
            if (block < 0 && compute)
                api.glGetActiveUniformsiv(program, 1, &index, glconst::UNIFORM_ATOMIC_COUNTER_BUFFER_INDEX, &block);
            location = offset;
            cbIndex = block;
        }

        bool indexSuffix = false;
        int arraySize = size;
        size_t cut = 0;
        if (IsShaderParameterArray(nameBuffer.c_str(), static_cast<int>(nameBuffer.size()), size, &indexSuffix))
        {
            // Only the reflected count is cut; the array in the shader keeps its size, and
            // elements from index 99 on have no entry.
            if (arraySize > kGlslMaxArraySize)
            {
                ErrorString("GLSL: array sizes larger than 99 not supported");
                arraySize = kGlslMaxArraySize;
            }
            if (indexSuffix)
            {
                // "colors[0]" becomes "colors0": the bare name followed by the first element's digit.
                nameBuffer.replace(nameBuffer.size() - 3, 3, "0");
                // For "colors[0]" the buffer now holds "colors0" of length 7, so cut is 6 and the
                // first 6 characters give the bare name.
                cut = nameBuffer.size() - 1;
            }
            else
                cut = nameBuffer.size();
        }
        else
            arraySize = 1;
        const char* name = remapped ? remapped : nameBuffer.c_str();

        ShaderParamType paramType;
        int components;
        VectorShape(type, paramType, components);
        if (components > 0)
        {
            AddSizedVectorParamGLES(params, paramType, program, components, location, arraySize, cbIndex, name, nameBuffer, cut, names);
            continue;
        }
        switch (type)
        {
            case glconst::FLOAT_MAT3:
                AddSizedMatrixParamGLES(params, program, 3, 3, location, arraySize, cbIndex, name, nameBuffer, cut, names);
                continue;
            case glconst::FLOAT_MAT4:
                AddSizedMatrixParamGLES(params, program, 4, 4, location, arraySize, cbIndex, name, nameBuffer, cut, names);
                continue;
            case glconst::SAMPLER_2D:
            case glconst::SAMPLER_2D_SHADOW:
            case glconst::SAMPLER_3D:
            case glconst::SAMPLER_CUBE:
            case glconst::SAMPLER_CUBE_SHADOW:
            {
                const TextureDimension dimension = type == glconst::SAMPLER_3D ? kTexDim3D
                                                   : (type == glconst::SAMPLER_CUBE || type == glconst::SAMPLER_CUBE_SHADOW) ? kTexDimCUBE
                                                                                                                              : kTexDim2D;
                // Units are given out in the order samplers are met: the first gets 0, the next 1.
                // The number of entries so far is the next free unit, so the entry has to be added
                // after the unit is read.
                const int unit = static_cast<int>(params.GetTextureParams().size());
                api.glUniform1i(location, unit);
                params.AddTextureParam(unit, -1, name, dimension, names);
                continue;
            }
            case glconst::UNSIGNED_INT_ATOMIC_COUNTER:
            {
                const size_t nameLength = strlen(name);
                // A counter is matched to its storage block by name: "particles_counter" files its
                // binding under "particles". The length test demands at least one character before
                // the suffix, and the index test keeps the lookup inside the list.
                if (compute && nameLength > 8 && strcmp(name + nameLength - 8, "_counter") == 0 && cbIndex >= 0 &&
                    cbIndex < static_cast<int>(params.GetAtomicCounterBuffers().size()))
                {
                    const std::string bare(name, nameLength - 8);
                    counterOfName[Rizuzev::GetFastPropertyIndexByName(bare.c_str())] = params.GetAtomicCounterBuffers()[cbIndex].m_Binding;
                }
                continue;
            }
            default:
                break;
        }
        if (IsImageType(type))
        {
            GLint unit = 0;
            // Image units are read and not assigned: the shader's own value is taken over as it
            // stands.
            api.glGetUniformiv(program, location, &unit);
            params.GetImageParams().push_back({Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name)), unit});
        }
        // Every other type (2 x 2 matrices and array samplers among them) is not reflected.
    }

    if (compute && api.glGetProgramInterfaceiv && api.glGetProgramResourceiv && api.glGetProgramResourceName)
    {
        GLint blocks = 0;
        api.glGetProgramInterfaceiv(program, glconst::SHADER_STORAGE_BLOCK, glconst::ACTIVE_RESOURCES, &blocks);
        for (GLint i = 0; i < blocks; ++i)
        {
            GLsizei length = 0;
            api.glGetProgramResourceName(program, glconst::SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), kGlslMaxNameLength, &length, buffer);
            buffer[std::min(std::max(length, 0), kGlslMaxNameLength)] = 0;
            const GLenum property = glconst::BUFFER_BINDING;
            GLint binding = 0;
            api.glGetProgramResourceiv(program, glconst::SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &property, 1, nullptr, &binding);
            // A block named "particles" picks up the binding filed for "particles_counter"; -1
            // says that no counter belongs to the block.
            const auto counter = counterOfName.find(Rizuzev::GetFastPropertyIndexByName(buffer));
            params.AddBufferParam(binding, buffer, names, counter != counterOfName.end() ? counter->second : -1);
        }
    }
}

// ---- Applying ----

void ApplyValuesBaseGLES(UniformCacheGLES& cache, const GpuProgramParameters& params, const BuiltinShaderParamValues* builtins, const uint8_t*& cursor)
{
    // Sends each listed value and moves cursor past it. cursor is a reference, so on return the
    // caller's pointer stands at the first entry after these values. A null cursor stays null and
    // selects the built-in values.
    for (const GpuProgramParameters::ValueParameter& parameter : params.GetValueParamsReady())
    {
        const bool vector = !parameter.m_IsMatrix && parameter.m_ArraySize == 1;
        float values[16];
        if (cursor)
        {
            // The buffer is packed: values are copied out. A matrix entry is a word count, then the floats.
            memcpy(values, vector ? cursor : cursor + 4, vector ? 16 : 64);
            cursor += vector ? GpuProgramParameters::kVectorEntryBytes : GpuProgramParameters::kMatrixEntryBytes;
        }
        else
        {
            // Without a value buffer only built-in names have a value: the device's current one.
            const Rizuzev::FastPropertyName name = parameter.m_Name;
            // The index is checked against the number of built-in vectors or matrices before it is
            // used. A parameter that is not built in is passed over and its uniform keeps the
            // value it has.
            const int index = name.BuiltinIndex();
            if (builtins == nullptr)
                continue;
            if (vector && name.IsBuiltinVector() && index < kShaderVecCount)
                memcpy(values, builtins->GetVectorParam(static_cast<BuiltinShaderVectorParam>(index)).GetPtr(), 16);
            else if (!vector && name.IsBuiltinMatrix() && index < kShaderMatCount)
                memcpy(values, builtins->GetMatrixParam(static_cast<BuiltinShaderMatrixParam>(index)).GetPtr(), 64);
            else
                continue;
        }
        if (vector)
            CachedUniformByCount(cache, parameter.m_Type, parameter.m_Index, values, parameter.m_ColCount);
        else if (parameter.m_RowCount == 3 && parameter.m_ColCount == 3)
        {
            // Takes the first three floats of each of the first three columns of a 4 x 4 matrix,
            // leaving out indices 3, 7 and 11, because glUniformMatrix3fv expects nine floats
            // without gaps.
            const float upperLeft[9] = {values[0], values[1], values[2], values[4], values[5], values[6], values[8], values[9], values[10]};
            gGL->glUniformMatrix3fv(parameter.m_Index, 1, 0, upperLeft);
        }
        else
            gGL->glUniformMatrix4fv(parameter.m_Index, 1, 0, values);
    }
}

// Makes the program current and feeds it from the packed buffer, whose sections follow one
// another: plain uniforms, uniform block members, textures, then compute buffer handles. No
// offsets are stored, so each section must consume exactly its own bytes or all later ones are
// misread.
void GlslGpuProgramGLES::ApplyGpuProgramGLES(const GpuProgramParameters& params, const uint8_t* buffer)
{
    if (m_Program == 0)
        return;
    GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(gles::GetRealDevice());
    DeviceStateGLES& state = device.GetState();
    gles::UseGLSLProgram(state, m_Program, UsesTessellation(), m_PatchVertices);
    const uint8_t* cursor = buffer;
    if (cursor == nullptr)
    {
        // A program applied without prepared values still gets the built-in values it reads.
        ApplyValuesBaseGLES(m_UniformCache, params, &device.GetBuiltinParamValues(), cursor);
        return;
    }
    ApplyValuesBaseGLES(m_UniformCache, params, nullptr, cursor);
    // Members of uniform blocks go into the device's copy of their buffer, at their byte offsets.
    state.m_ConstantBuffers.ResetBinds();
    for (const GpuProgramParameters::ConstantBuffer& constantBuffer : params.GetConstantBuffers())
    {
        const int position = state.m_ConstantBuffers.FindAndBindCB(constantBuffer.m_Name.index, constantBuffer.m_BindIndex, constantBuffer.m_Size);
        for (const GpuProgramParameters::ValueParameter& parameter : constantBuffer.m_ValueParams)
        {
            // The size is needed even for an entry that is not written, because the cursor has to
            // move past it in either case.
            const int entry = GpuProgramParameters::GetValueEntryBytes(parameter);
            if (position >= 0 && parameter.m_ColCount > 0)
            {
                if (entry == GpuProgramParameters::kVectorEntryBytes)
                    state.m_ConstantBuffers.SetCBConstant(position, parameter.m_Index, cursor, parameter.m_ColCount * 4);
                else
                {
                    // Matrices as their columns of four floats.
                    const int columns = parameter.m_IsMatrix ? parameter.m_ColCount : 1;
                    state.m_ConstantBuffers.SetCBConstant(position, parameter.m_Index, cursor + 4, columns * 16);
                }
            }
            cursor += entry;
        }
    }
    // Runs after all members have been written to the device's copies, so that the buffers are
    // brought up to date with the complete set of values.
    state.m_ConstantBuffers.UpdateBuffers();
    if (!params.GetTextureParams().empty())
        cursor = params.SetTextureParametersOnGfxDevice(cursor, device, kShaderFragment);
    // One compute buffer handle per storage block; 0 leaves the binding as it is.
    for (const GpuProgramParameters::BufferParameter& parameter : params.GetBufferParams())
    {
        ComputeBufferID handle;
        // Copied bytewise because the packed buffer does not promise the alignment the handle
        // would need.
        memcpy(&handle.m_ID, cursor, sizeof(handle.m_ID));
        cursor += GpuProgramParameters::kBufferEntryBytes;
        if (handle.IsValid())
            device.SetComputeBuffer(handle, parameter.m_Index, parameter.m_CounterBinding, false, false, false);
    }
}

// With a cache, equal values are filtered out. Without one the value is sent directly and no cache
// learns of it. Either way a count outside 1 to 4 sends nothing.
void SetValuesFunctorGLES::SetVectorVal(ShaderParamType type, int location, const float* values, int components)
{
    if (cache)
        CachedUniformByCount(*cache, type, location, values, components);
    else if (components >= 1 && components <= 4)
        SendUniform(type, location, values, components);
}

// Sends sixteen floats as they are, in column order without transposing, and does not consult the
// cache.
void SetValuesFunctorGLES::SetMatrixVal(int location, const float* matrix) { gGL->glUniformMatrix4fv(location, 1, 0, matrix); }

void SetValuesFunctorGLES::SetTextureVal(ShaderType shaderType, int index, int samplerIndex, TextureID texture)
{
    const GfxTextureParam entry = {index, samplerIndex, texture};
    device.SetTextures(shaderType, 1, &entry);
}

// Sends the block's properties that the program also has, each found by name; those without a
// matching parameter are passed over. Values go through the functor to the current program, so the
// program must have been applied first.
void ApplyMaterialPropertyBlockGLES(const MaterialPropertyBlock& block, const GpuProgramParameters& params, SetValuesFunctorGLES& functor)
{
    const float* values = block.GetBufferBegin();
    const size_t valueCount = block.GetBufferSize();
    for (const MaterialPropertyBlock::Property* property = block.GetPropertiesBegin(); property != block.GetPropertiesEnd(); ++property)
    {
        const Rizuzev::FastPropertyName name(property->m_NameID);
        // Blocks come from command streams and scripts: an entry whose floats lie
        // outside the value buffer is skipped, and a shorter one reads zeros for the rest.
        const size_t available = property->m_ValueOffset < valueCount ? valueCount - property->m_ValueOffset : 0;
        // For a 1 x 4 property with only 2 floats left in the buffer, stored is min(4, 2) = 2, and
        // the vector sent is those two followed by two zeros. An array size of 0 counts as 1.
        const size_t stored =
            std::min<size_t>(static_cast<size_t>(property->m_Rows) * property->m_Cols * std::max<uint32_t>(property->m_ArraySize, 1), available);
        if (stored == 0)
            continue;
        if (property->m_TexDim != 0)
        {
            // The lookup needs both the name and the dimension, so a 2D texture is not put on a
            // unit that belongs to a cube sampler of the same name.
            if (const GpuProgramParameters::TextureParameter* texture = params.FindTextureParam(name, static_cast<TextureDimension>(property->m_TexDim)))
                functor.SetTextureVal(kShaderFragment, texture->m_Index, texture->m_SamplerIndex, block.GetTextureID(*property));
            continue;
        }
        int cbIndex = -1;
        const GpuProgramParameters::ValueParameter* parameter = params.FindParam(name, &cbIndex);
        // A member of a uniform block has a byte offset, not a location: sending to it would hit another uniform.
        if (!parameter || cbIndex != -1 || property->m_Rows != parameter->m_RowCount)
            continue;
        float padded[16] = {};
        // At most 16 floats are taken, the size of padded, so of a larger array property only the
        // leading part is used.
        memcpy(padded, values + property->m_ValueOffset, sizeof(float) * std::min<size_t>(stored, 16));
        if (property->m_Rows == 4)
            functor.SetMatrixVal(parameter->m_Index, padded);
        else if (property->m_Rows == 1)
            functor.SetVectorVal(parameter->m_Type, parameter->m_Index, padded, parameter->m_ColCount);
    }
}
