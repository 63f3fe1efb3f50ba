/*
 * Turns one GLSL text into a linked vertex and fragment program, reads its active uniforms,
 * samplers and attributes back from GL into the engine's parameter and channel records, and later
 * uploads values to the recorded locations. Packed parameter buffers, single matrices and material
 * property blocks all upload through one cache per program, which holds the floats last sent, so
 * unchanged values cost no GL call. The glUniform calls act on whichever program GL has bound; the
 * upload methods do not bind one, so the caller must do that first. Reflection does bind the
 * program, and therefore resets the device's shadow of the active program.
 */
#include "Runtime/OpenGL/Legacy/GlslGpuProgramGL.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Device/GfxTextureParam.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/OpenGL/Legacy/GfxDeviceGL.h"

namespace
{
    // Size of the name buffers including the terminator, so at most 1023 characters of a uniform
    // or attribute name are kept.
    const int kMaxUniformName = 1024;
    // Arrays are registered one element at a time, so this bounds the element indices to 0 through
    // 98.
    const int kMaxReflectedArraySize = 99;

    // Passing null to a %s format is undefined, so the error messages go through this.
    const char* ShaderNameOrUnknown(const char* name)
    {
        return name ? name : "<unknown>";
    }

    // Built-in vertex attributes: the GLSL name, the engine channel name used
    // instead, and (by position) the vertex component it feeds.
    struct BuiltinAttributeGL
    {
        const char* glslName;
        const char* channelName;
    };
    // The index in this table is the vertex component that FillChannels binds, so the order
    // matters. The "gl__unused__" row holds place 3 and keeps gl_MultiTexCoord0 at 4; removing it
    // would shift every texture coordinate by one.
    const BuiltinAttributeGL s_GLSLAttributes[12] = {
        {"gl_Vertex", "Vertex"},           {"gl_Color", "Color"},             {"gl_Normal", "Normal"},
        {"gl__unused__", ""},              {"gl_MultiTexCoord0", "TexCoord"}, {"gl_MultiTexCoord1", "TexCoord1"},
        {"gl_MultiTexCoord2", "TexCoord2"}, {"gl_MultiTexCoord3", "TexCoord3"}, {"gl_MultiTexCoord4", "TexCoord4"},
        {"gl_MultiTexCoord5", "TexCoord5"}, {"gl_MultiTexCoord6", "TexCoord6"}, {"gl_MultiTexCoord7", "TexCoord7"},
    };

    bool DisableUniformCache()
    {
        return gGraphicsCaps.glNoUniformCache;
    }

    // Sends one vector to the bound program. Values must point at four readable floats even for
    // fewer columns, because the integer path converts all four before it looks at the count.
    void SendVector(ShaderParamType type, int location, const float* values, int columns)
    {
        if (type == kShaderParamInt || type == kShaderParamBool)
        {
            // Int and bool uniforms are stored as floats by the engine and truncated toward zero
            // here, so 2.9 is sent as 2.
            const GLint ints[4] = {static_cast<GLint>(values[0]), static_cast<GLint>(values[1]), static_cast<GLint>(values[2]),
                                   static_cast<GLint>(values[3])};
            switch (columns)
            {
                case 1: glUniform1ivARB(location, 1, ints); break;
                case 2: glUniform2ivARB(location, 1, ints); break;
                case 3: glUniform3ivARB(location, 1, ints); break;
                case 4: glUniform4ivARB(location, 1, ints); break;
                default: break;
            }
            return;
        }
        switch (columns)
        {
            case 1: glUniform1fvARB(location, 1, values); break;
            case 2: glUniform2fvARB(location, 1, values); break;
            case 3: glUniform3fvARB(location, 1, values); break;
            case 4: glUniform4fvARB(location, 1, values); break;
            default: break;
        }
    }

    // Registers a vector uniform, or each element of an array as a parameter of its own. For
    // "foo[0]" of size 3 the caller passes the name "foo0" and index position 3: the base is
    // "foo", GL is asked for "foo[0]" to "foo[2]", and the parameters are named "foo0" to "foo2".
    void AddSizedVectorParam(GpuProgramParameters& params, ShaderParamType type, GLhandleARB program, int columns, int location, int arraySize,
                             std::string& name, size_t indexPosition, PropertyNamesSet* names)
    {
        if (arraySize <= 1)
        {
            params.AddVectorParam(location, type, columns, name.c_str(), -1, names);
            return;
        }
        const std::string base = name.substr(0, indexPosition);
        for (int i = 0; i < arraySize; ++i)
        {
            const std::string lookup = Format("%s[%d]", base.c_str(), i);
            // Each element's location is asked for by name instead of being counted up from the
            // first. Elements for which GL reports -1 are not active and get no parameter.
            const int elementLocation = glGetUniformLocationARB(program, lookup.c_str());
            if (elementLocation != -1)
                params.AddVectorParam(elementLocation, type, columns, (base + std::to_string(i)).c_str(), -1, names);
        }
    }

    // The same element naming as for vectors, always with 4x4 float matrices, the one matrix type
    // that FillParams passes on.
    void AddSizedMatrixParam(GpuProgramParameters& params, GLhandleARB program, int location, int arraySize, std::string& name,
                             size_t indexPosition, PropertyNamesSet* names)
    {
        if (arraySize <= 1)
        {
            params.AddMatrixParam(location, kShaderParamFloat, name.c_str(), 4, 4, -1, names);
            return;
        }
        const std::string base = name.substr(0, indexPosition);
        for (int i = 0; i < arraySize; ++i)
        {
            const std::string lookup = Format("%s[%d]", base.c_str(), i);
            const int elementLocation = glGetUniformLocationARB(program, lookup.c_str());
            if (elementLocation != -1)
                params.AddMatrixParam(elementLocation, kShaderParamFloat, (base + std::to_string(i)).c_str(), 4, 4, -1, names);
        }
    }

    // The source becomes a std::string, so it must not be null. The caller owns the returned
    // program, which may be flagged as unsupported if compiling failed.
    GpuProgram* CreateLegacyGlslProgram(const char* source, CreateGpuProgramOutput& output)
    {
        return new GlslGpuProgram(source, output);
    }

    // The legacy device makes its "!!GLSL" programs through the shared factory.
    struct RegisterLegacyGlslFactory
    {
        // Runs during static initialization through the object declared with the type, so the
        // factory is set without an explicit call.
        RegisterLegacyGlslFactory() { GetGpuProgramFactories().legacyGLSL = CreateLegacyGlslProgram; }
    } s_RegisterLegacyGlslFactory;
}

// Must be called after code binds a program directly. Otherwise the shadow would still name the
// earlier program, and a later request for that one could be dropped as redundant. With no device,
// or one of another type, the cast gives null and nothing happens.
void InvalidateActiveShaderStateGL()
{
    if (GfxDeviceGL* device = dynamic_cast<GfxDeviceGL*>(GetUncheckedRealGfxDevice()))
    {
        device->GetDeviceStateGL().m_ActiveGLProgram = kUnknownGL;
        device->GetDeviceStateGL().m_ActiveProgram = nullptr;
        device->GetDeviceStateGL().m_ActiveProgramParams = nullptr;
    }
}

// ---- Uniform cache ----

void UniformCache::Resize(const GpuProgramParameters& params)
{
    // Each location owns four floats, and a matrix starting at the largest location needs sixteen.
    // With a largest location of 5 the size is 5 * 4 + 16 = 36, and a matrix there fills floats 20
    // to 35. With no parameters, -1 gives 12, so the sum stays positive before the cast.
    int largest = -1;
    for (const GpuProgramParameters::ValueParameter& parameter : params.GetValueParamsReady())
    {
        if (parameter.m_ArraySize == 1)
            largest = std::max(largest, parameter.m_Index);
    }
    // The built-in matrices are kept apart from the value parameters, so their locations have to
    // be counted separately.
    for (const BuiltinShaderParamIndices::MatrixParamData& matrix : params.GetBuiltinParams().mat)
        largest = std::max(largest, matrix.gpuIndex);
    const size_t needed = static_cast<size_t>(largest * 4 + 16);
    const size_t oldSize = values.size();
    // The cache only grows; a smaller parameter set leaves it as it is.
    if (needed <= oldSize)
        return;
    if (values.capacity() < needed)
        values.reserve(needed);
    // The pattern is copied as bits, not converted to a number, because the cache compares bits as
    // well.
    float unset;
    memcpy(&unset, &kUnsetPattern, sizeof(unset));
    values.resize_initialized(needed, unset);
}

// True means the same floats were sent before and the caller can skip the upload. False means the
// caller must send them now: the cache has already recorded them, so skipping the call would leave
// it out of step with GL.
bool UniformCache::UpdateIfUnchanged(int location, const float* floats, int count)
{
    // A location outside the cache is never recorded, so its values are sent every time. With 36
    // floats, a matrix at location 5 ends exactly at 36 and fits, while one at location 6 would
    // need 40.
    if (location < 0 || static_cast<size_t>(location) * 4 + count > values.size())
        return false;
    float* cached = values.data() + static_cast<size_t>(location) * 4;
    // A comparison of bits: 0.0 and -0.0 count as different and cause an upload, while a NaN with
    // the same bits counts as unchanged.
    if (memcmp(cached, floats, sizeof(float) * count) == 0)
        return true;
    memcpy(cached, floats, sizeof(float) * count);
    return false;
}

// ---- Compilation ----

namespace gl
{
    // Starts the compile without looking at the result; CheckShaderErrors reads the status later.
    // The caller owns the returned handle.
    uint32_t CompileShader(uint32_t shaderType, const std::string& source)
    {
        const GLhandleARB shader = glCreateShaderObjectARB(shaderType);
        const GLcharARB* text = source.c_str();
        const GLint length = static_cast<GLint>(source.size());
        glShaderSourceARB(shader, 1, &text, &length);
        glCompileShaderARB(shader);
        return shader;
    }

    namespace
    {
        std::string InfoLog(GLhandleARB object)
        {
            GLint length = 0;
            glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
            if (length < 1)
                return std::string();
            // One zeroed character beyond the reported length keeps the text terminated even if
            // the driver fills the whole length.
            std::vector<GLcharARB> log(static_cast<size_t>(length) + 1, 0);
            glGetInfoLogARB(object, length, nullptr, log.data());
            return std::string(log.data());
        }
    }

    // Failures are always reported, also when the driver gives no log, and name
    // the shader the program belongs to.
    bool CheckShaderErrors(uint32_t& shader, ShaderType stage, const char* shaderName)
    {
        // True means failure, the reverse of what Create returns. On failure the object is deleted
        // and the caller's handle set to zero, so the destructor does not delete it again.
        GLint status = 0;
        glGetObjectParameterivARB(shader, GL_OBJECT_COMPILE_STATUS_ARB, &status);
        if (status == 1)
            return false;
        WarningString(Format("GLSL shader load error (stage %i shader %i):\n%s\nShader: %s", static_cast<int>(stage), static_cast<int>(shader),
                             InfoLog(shader).c_str(), ShaderNameOrUnknown(shaderName))
                          .c_str());
        glDeleteObjectARB(shader);
        shader = 0;
        return true;
    }

    // Follows the same convention as the shader check: true on failure, with the program deleted
    // and its handle zeroed.
    bool CheckProgramErrors(uint32_t& program, const char* shaderName)
    {
        GLint status = 0;
        glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &status);
        if (status == 1)
            return false;
        WarningString(Format("GLSL program load error (program %i):\n%s\nShader: %s", static_cast<int>(program), InfoLog(program).c_str(),
                             ShaderNameOrUnknown(shaderName))
                          .c_str());
        glDeleteObjectARB(program);
        program = 0;
        return true;
    }
}

// GLSL wants #version ahead of any other code, so the stage define goes on the line after it. For
// "#version 120\nvoid main()" the newline is at 12 and the result is 13; without a #version the
// define goes at the very start.
size_t GlslGpuProgram::StageDefineInsertionPoint(const std::string& text)
{
    const size_t version = text.find("#version ");
    if (version == std::string::npos)
        return 0;
    const size_t newline = text.find('\n', version + 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

// Both stages come from the same text, which tells them apart by testing VERTEX or FRAGMENT.
// Returns false on failure; objects that were not deleted by the checks stay in the members for
// the destructor.
bool GlslGpuProgram::Create(const std::string& text, const char* shaderName)
{
    const size_t insertAt = StageDefineInsertionPoint(text);
    std::string vertexText = text, fragmentText = text;
    vertexText.insert(insertAt, "#define VERTEX\n");
    fragmentText.insert(insertAt, "#define FRAGMENT\n");
    m_VertexShader = gl::CompileShader(GL_VERTEX_SHADER_ARB, vertexText);
    m_FragmentShader = gl::CompileShader(GL_FRAGMENT_SHADER_ARB, fragmentText);
    m_Program = glCreateProgramObjectARB();
    glAttachObjectARB(m_Program, m_VertexShader);
    glAttachObjectARB(m_Program, m_FragmentShader);
    // Linking is requested before either compile status is read; a failed compile makes the link
    // fail too, and the checks below decide which error gets reported.
    glLinkProgramARB(m_Program);
    // A vertex error reports only the vertex log; the link is checked only when
    // both stages compiled.
    if (gl::CheckShaderErrors(m_VertexShader, kShaderVertex, shaderName))
        return false;
    if (gl::CheckShaderErrors(m_FragmentShader, kShaderFragment, shaderName))
        return false;
    return !gl::CheckProgramErrors(m_Program, shaderName);
}

// The steps build on each other: reflection fills the parameters, MakeReady completes them, and
// the cache is then sized from their final locations. An empty text leaves an object without a
// program.
GlslGpuProgram::GlslGpuProgram(const std::string& text, CreateGpuProgramOutput& output)
{
    m_ProgramKind = kProgramKindVertexFragment;
    m_ProgramLevel = 2;
    if (text.empty())
        return;
    if (!Create(text, output.shaderName))
    {
        // A constructor cannot return an error, so the failure is left in this flag, and no
        // parameter or channel records are created.
        m_NotSupported = true;
        return;
    }
    GpuProgramParameters* params = output.CreateParams();
    FillParams(m_Program, *params, output.propertyNames);
    // Ready before the record is shared with whoever draws with it.
    params->MakeReady();
    m_UniformCache.Resize(*params);
    FillChannels(*output.CreateChannelAssigns());
    // Every sampler found was given a texture unit of its own, so a program can link and still
    // need more units than the hardware limit in the caps.
    if (static_cast<int>(params->GetTextureParams().size()) > gGraphicsCaps.maxTexImageUnits)
        m_NotSupported = true;
}

// Needs the GL context current on the calling thread. GL itself puts off deleting a program that
// is still bound until another one replaces it.
GlslGpuProgram::~GlslGpuProgram()
{
    if (m_VertexShader)
        glDeleteObjectARB(m_VertexShader);
    if (m_FragmentShader)
        glDeleteObjectARB(m_FragmentShader);
    if (m_Program)
        glDeleteObjectARB(m_Program);
}

// ---- Reflection ----

void GlslGpuProgram::FillParams(uint32_t program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    if (!program)
        return;
    // Sampler units are set below, which needs the program bound.
    glUseProgram(program);
    // The bind above bypassed the device, so its shadow no longer matches GL. The program also
    // stays bound when this method returns.
    InvalidateActiveShaderStateGL();
    GLint count = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    for (GLint i = 0; i < count; ++i)
    {
        GLcharARB buffer[kMaxUniformName] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniformARB(program, i, kMaxUniformName, &length, &size, &type, buffer);
        // Clamps the length reported by the driver to 0 through 1023, so the string below never
        // reads outside the buffer.
        length = std::min<GLsizei>(std::max<GLsizei>(length, 0), kMaxUniformName - 1);
        std::string name(buffer, static_cast<size_t>(length));
        // Built-in uniforms such as gl_ModelViewProjectionMatrix have no location that could be
        // set, so they are not recorded.
        if (name.compare(0, 3, "gl_") == 0)
            continue;
        const int location = glGetUniformLocationARB(program, name.c_str());

        bool indexSuffix = false;
        int arraySize = size;
        size_t indexPosition = name.size();
        if (IsShaderParameterArray(name.c_str(), static_cast<int>(name.size()), size, &indexSuffix))
        {
            if (arraySize > kMaxReflectedArraySize)
            {
                ErrorString("GLSL: array sizes larger than 99 not supported");
                // An array of 120 elements keeps elements 0 to 98; the rest get no parameter, and
                // the program is still used.
                arraySize = kMaxReflectedArraySize;
            }
            if (indexSuffix)
            {
                // "name[0]" becomes "name0"; the digits of each element go where the "0" is.
                name.erase(name.size() - 3, 1);
                // For "foo[0]" the first erase gives "foo0]" and this one "foo0"; the index
                // position is then 3, where the "0" stands.
                name.erase(name.size() - 1, 1);
                indexPosition = name.size() - 1;
            }
        }

        ShaderParamType paramType = kShaderParamFloat;
        int columns = 0;
        TextureDimension dimension = kTexDimNone;
        bool matrix = false;
        switch (type)
        {
            case GL_FLOAT: columns = 1; break;
            case GL_FLOAT_VEC2: columns = 2; break;
            case GL_FLOAT_VEC3: columns = 3; break;
            case GL_FLOAT_VEC4: columns = 4; break;
            case GL_INT: paramType = kShaderParamInt; columns = 1; break;
            case GL_INT_VEC2: paramType = kShaderParamInt; columns = 2; break;
            case GL_INT_VEC3: paramType = kShaderParamInt; columns = 3; break;
            case GL_INT_VEC4: paramType = kShaderParamInt; columns = 4; break;
            case GL_BOOL: paramType = kShaderParamBool; columns = 1; break;
            case GL_BOOL_VEC2: paramType = kShaderParamBool; columns = 2; break;
            case GL_BOOL_VEC3: paramType = kShaderParamBool; columns = 3; break;
            case GL_BOOL_VEC4: paramType = kShaderParamBool; columns = 4; break;
            case GL_FLOAT_MAT4: matrix = true; break;
            case GL_SAMPLER_2D:
            case GL_SAMPLER_2D_SHADOW:
            case GL_SAMPLER_2D_RECT_ARB: dimension = kTexDim2D; break;
            case GL_SAMPLER_3D: dimension = kTexDim3D; break;
            case GL_SAMPLER_CUBE: dimension = kTexDimCUBE; break;
            // Other types, for instance mat3, are skipped without a message; the continue belongs
            // to the uniform loop, not to the switch.
            default: continue;
        }
        if (dimension != kTexDimNone)
        {
            // Units are handed out in the order samplers are found: 0, then 1, and so on. The
            // count must be read before the new parameter is added.
            const int unit = static_cast<int>(params.GetTextureParams().size());
            // A sampler's unit is stored in the program object, so it is set once here; later
            // uploads only change which texture sits on that unit.
            glUniform1iARB(location, unit);
            params.AddTextureParam(unit, -1, name.c_str(), dimension, names);
        }
        else if (matrix)
            AddSizedMatrixParam(params, program, location, arraySize, name, indexPosition, names);
        else
            AddSizedVectorParam(params, paramType, program, columns, location, arraySize, name, indexPosition, names);
    }
}

// Components 0 to 11 stand for the built-in attributes in table order, and 12 upward for generic
// ones by location. gl_MultiTexCoord0 becomes 4, and a generic attribute at location 2 becomes 14.
void GlslGpuProgram::FillChannels(ChannelAssigns& channels)
{
    if (!m_Program)
        return;
    GLint count = 0;
    glGetObjectParameterivARB(m_Program, GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, &count);
    for (GLint i = 0; i < count; ++i)
    {
        GLcharARB buffer[kMaxUniformName] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttribARB(m_Program, i, kMaxUniformName, &length, &size, &type, buffer);
        length = std::min<GLsizei>(std::max<GLsizei>(length, 0), kMaxUniformName - 1);
        std::string name(buffer, static_cast<size_t>(length));
        int component = -1;
        if (name.compare(0, 3, "gl_") != 0)
            component = 12 + glGetAttribLocationARB(m_Program, name.c_str());
        else
        {
            int found = -1;
            for (int a = 0; a < 12 && found < 0; ++a)
            {
                // Only the start of the name has to match the table entry, so a name with
                // something after it is accepted too.
                if (name.compare(0, strlen(s_GLSLAttributes[a].glslName), s_GLSLAttributes[a].glslName) == 0)
                    found = a;
            }
            if (found < 0)
                ErrorString(("Unrecognized vertex attribute: " + name).c_str());
            else
            {
                component = found;
                name = s_GLSLAttributes[found].channelName;
            }
        }
        // Generic attributes are looked up under their own GLSL name, so a shader must name them
        // after an engine channel to have them bound.
        const ShaderChannel channel = GetShaderChannelFromName(name.c_str());
        if (channel != kShaderChannelNone)
            channels.Bind(channel, static_cast<VertexComponent>(component));
    }
}

// ---- Upload ----

void GlslGpuProgram::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    if (!m_Program || !buffer)
        return;
    // When the cache is off it is neither read nor written, and every value is sent.
    const bool useCache = !DisableUniformCache();
    const uint8_t* position = buffer;
    // The buffer carries no names or offsets: its entries follow the order of this list. Each pass
    // must therefore move the position by exactly one entry, even when nothing is sent, or all
    // later values and the textures would be read from the wrong place.
    for (const GpuProgramParameters::ValueParameter& parameter : params.GetValueParamsReady())
    {
        if (parameter.m_IsMatrix || parameter.m_ArraySize != 1)
        {
            // A count word, then the matrix. The buffer is packed: copy the floats out.
            float matrix[16];
            memcpy(matrix, position + 4, sizeof(matrix));
            if (!useCache || !m_UniformCache.UpdateIfUnchanged(parameter.m_Index, matrix, 16))
                glUniformMatrix4fvARB(parameter.m_Index, 1, GL_FALSE, matrix);
            position += GpuProgramParameters::kMatrixEntryBytes;
            continue;
        }
        float values[4];
        memcpy(values, position, sizeof(values));
        // Moved on before the column check, so an entry skipped there does not shift the ones
        // after it.
        position += GpuProgramParameters::kVectorEntryBytes;
        const int columns = parameter.m_ColCount;
        if (columns < 1 || columns > 4)
            continue;
        if (useCache && m_UniformCache.UpdateIfUnchanged(parameter.m_Index, values, columns))
            continue;
        SendVector(parameter.m_Type, parameter.m_Index, values, columns);
    }
    // This device has no constant buffers; a record that has some still keeps its
    // texture section after their entries.
    for (const GpuProgramParameters::ConstantBuffer& constantBuffer : params.GetConstantBuffers())
        for (const GpuProgramParameters::ValueParameter& parameter : constantBuffer.m_ValueParams)
            position += GpuProgramParameters::GetValueEntryBytes(parameter);
    // Textures are set under the fragment stage only, with the unit numbers that FillParams gave
    // to the samplers.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        params.SetTextureParametersOnGfxDevice(position, *device, kShaderFragment);
}

// Shares the cache with the other upload paths, so a matrix sent by one of them is not sent again
// by another.
void GlslGpuProgram::SetMatrixUniform(int location, const float* matrix)
{
    if (DisableUniformCache() || !m_UniformCache.UpdateIfUnchanged(location, matrix, 16))
        glUniformMatrix4fvARB(location, 1, GL_FALSE, matrix);
}

void GlslGpuProgram::ApplyMaterialPropertyBlock(const MaterialPropertyBlock& block, const GpuProgramParameters& params)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (!device || !m_Program)
        return;
    // A null cache makes the functor send every value. The functor only refers to the device and
    // the cache, and lives no longer than this call.
    SetValuesFunctorGL functor{*device, DisableUniformCache() ? nullptr : &m_UniformCache};
    ApplyMaterialPropertyBlockValuesES(block, params, functor);
}

void SetValuesFunctorGL::SetVectorVal(ShaderParamType type, int location, const float* values, int columns)
{
    // Checked before the cache is touched: SendVector ignores other counts, and the cache would
    // otherwise record values that GL never received.
    if (columns < 1 || columns > 4)
        return;
    if (cache && cache->UpdateIfUnchanged(location, values, columns))
        return;
    SendVector(type, location, values, columns);
}

void SetValuesFunctorGL::SetMatrixVal(int location, const float* matrix)
{
    if (cache && cache->UpdateIfUnchanged(location, matrix, 16))
        return;
    glUniformMatrix4fvARB(location, 1, GL_FALSE, matrix);
}

// Goes through the block in order, so if two entries share a name the later one wins. Entries that
// the program has no parameter for are skipped.
void ApplyMaterialPropertyBlockValuesES(const MaterialPropertyBlock& block, const GpuProgramParameters& params, SetValuesFunctorGL& functor)
{
    const float* values = block.GetBufferBegin();
    const size_t valueCount = block.GetBufferSize();
    for (const MaterialPropertyBlock::Property* property = block.GetPropertiesBegin(); property != block.GetPropertiesEnd(); ++property)
    {
        const Rizuzev::FastPropertyName name(property->m_NameID);
        // Blocks come from command streams and scripts: an entry whose floats lie
        // outside the value buffer is skipped, and a shorter entry than the
        // parameter reads zeros for the rest rather than its neighbour's floats.
        const size_t available = property->m_ValueOffset < valueCount ? valueCount - property->m_ValueOffset : 0;
        // A 1x4 entry at offset 10 in a buffer of 12 floats has 2 floats stored; it is sent as
        // those two followed by two zeros.
        const size_t stored = std::min<size_t>(static_cast<size_t>(property->m_Rows) * property->m_Cols * std::max<uint32_t>(property->m_ArraySize, 1),
                                               available);
        if (stored == 0)
            continue;
        if (property->m_TexDim != 0)
        {
            // Both name and dimension must match, so a cube texture is not put on a 2D sampler's
            // unit.
            const GpuProgramParameters::TextureParameter* texture = params.FindTextureParam(name, static_cast<TextureDimension>(property->m_TexDim));
            if (texture)
            {
                const GfxTextureParam entry = {texture->m_Index, texture->m_SamplerIndex, block.GetTextureID(*property)};
                functor.device.SetTextures(kShaderFragment, 1, &entry);
            }
            continue;
        }
        const GpuProgramParameters::ValueParameter* parameter = params.FindParam(name);
        // The row counts must agree, which keeps a vector entry from being sent to a matrix
        // uniform and the reverse.
        if (!parameter || property->m_Rows != parameter->m_RowCount)
            continue;
        float padded[16] = {};
        // At most 16 floats are copied, the size of the local array, so an entry holding several
        // matrices sends only its first.
        memcpy(padded, values + property->m_ValueOffset, sizeof(float) * std::min<size_t>(stored, 16));
        if (property->m_Rows == 4)
            functor.SetMatrixVal(parameter->m_Index, padded);
        else if (property->m_Rows == 1)
            functor.SetVectorVal(parameter->m_Type, parameter->m_Index, padded, parameter->m_ColCount);
    }
}
