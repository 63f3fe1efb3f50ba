/*
 * Decides from the prefix of a program's text whether the device can run it, creates the program
 * through an installed factory, and cuts named #ifdef blocks out of shader source.
 * CheckGpuProgramUsable and CreateGpuProgram share the prefix table and the capability test, but
 * creation asks the real device for its renderer. A factory receives the text after its prefix
 * together with a CreateGpuProgramOutput, which owns the parameters and channel assignments made
 * through it. ExtractDefineBlock works on strings alone and needs no device.
 */
#include "Runtime/GraphicsDevice/Programs/GpuProgramCreation.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Programs/GpuProgramParameters.h"
#include "Runtime/GraphicsDevice/Shaders/ChannelAssigns.h"

namespace
{
    // Names the capability that admits a text outside its level range; kNoFlag admits none.
    enum CompatibilityFlag
    {
        kNoFlag,
        kES2Flag,
        kES3Flag,
        kES31Flag
    };

    // The ES and GL core prefixes in test order, with the device levels that run
    // them (levels 1 ES2, 2 ES3, 3 ES 3.1, 4 ES 3.1 AEP, 6-13 core 3.2-4.5).
    struct GLFamilyPrefix
    {
        const char* prefix;
        int minLevel;
        int maxLevel;
        CompatibilityFlag flag;
    };
    // The first match wins, so a longer prefix must come before the shorter ones it begins with:
    // with !!GLES first, a !!GLES31 text would be taken as ES2 and leave "31" at the head of its
    // source.
    const GLFamilyPrefix kGLFamilyPrefixes[] = {
        {"!!GLES31AEP", 4, 4, kES31Flag}, {"!!GLES31", 3, 4, kES31Flag}, {"!!GLES3", 2, 4, kES3Flag},
        {"!!GLES", 1, 4, kES2Flag},       {"!!GL3x", 6, 13, kNoFlag},    {"!!GL4x", 11, 13, kNoFlag},
    };

    // Texts for other APIs: never usable here.
    const char* const kForeignPrefixes[] = {
        "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0", "vs_5_0", "ps_dx11", "ps_4_0",
        "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "metal_vs", "metal_fs", "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0",
    };
    // Created as nothing, without a message.
    const char* const kSilentPrefixes[] = {
        "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0", "vs_5_0", "ps_dx11", "ps_4_0",
        "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0", "metal_vs", "metal_fs", "agal_vs", "agal_ps",
    };

    bool StartsWith(const char* text, const char* prefix)
    {
        return strncmp(text, prefix, strlen(prefix)) == 0;
    }

    bool IsGLFamily(int renderer)
    {
        return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
    }

    const GLFamilyPrefix* FindGLFamilyPrefix(const char* text)
    {
        for (const GLFamilyPrefix& entry : kGLFamilyPrefixes)
        {
            if (StartsWith(text, entry.prefix))
                return &entry;
        }
        return nullptr;
    }

    bool FlagSet(CompatibilityFlag flag)
    {
        switch (flag)
        {
            case kES2Flag: return gGraphicsCaps.gles.hasES2Compatibility;
            case kES3Flag: return gGraphicsCaps.gles.hasES3Compatibility;
            case kES31Flag: return gGraphicsCaps.gles.hasES31Compatibility;
            default: return false;
        }
    }

    bool GLFamilyUsable(const GLFamilyPrefix& entry)
    {
        // Level 10 runs !!GL3x (6 to 13) but not !!GL4x (11 to 13). A !!GLES3 text is outside its
        // range of 2 to 4 there and passes only with hasES3Compatibility.
        const int level = gGraphicsCaps.gles.featureLevel;
        return (level >= entry.minLevel && level <= entry.maxLevel) || FlagSet(entry.flag);
    }

    int RendererOf(GfxDevice* device)
    {
        return device ? static_cast<int>(device->GetRenderer()) : -1;
    }
}

GpuProgramFactories& GetGpuProgramFactories()
{
    // Made on the first call and shared by all callers; a factory left unset makes
    // CreateGpuProgram return null for its prefixes.
    static GpuProgramFactories factories;
    return factories;
}

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    VEZOD_DELETE(params, kMemGfxDevice);
    VEZOD_DELETE(channelAssigns, kMemGfxDevice);
}

// Replaces the earlier parameters, so a pointer from a previous call is invalid afterwards. The
// output keeps ownership, and the caller must not delete the result.
GpuProgramParameters* CreateGpuProgramOutput::CreateParams()
{
    VEZOD_DELETE(params, kMemGfxDevice);
    params = VEZOD_NEW(GpuProgramParameters, kMemGfxDevice)();
    return params;
}

ChannelAssigns* CreateGpuProgramOutput::CreateChannelAssigns()
{
    VEZOD_DELETE(channelAssigns, kMemGfxDevice);
    channelAssigns = VEZOD_NEW(ChannelAssigns, kMemGfxDevice)();
    return channelAssigns;
}

// Answers 0 for a text that may go on to creation and 1 for one that cannot run here. The null
// renderer and a null text also give 0, so 0 is no promise that a program will result.
int CheckGpuProgramUsable(const char* source)
{
    const int renderer = RendererOf(GetUncheckedGfxDevice());
    if (renderer == kGfxRendererNull)
        return 0;
    if (!source)
        return 0;
    if (StartsWith(source, "!!GLSL"))
        return renderer == kGfxRendererOpenGL ? 0 : 1;
    if (const GLFamilyPrefix* entry = FindGLFamilyPrefix(source))
        return IsGLFamily(renderer) && GLFamilyUsable(*entry) ? 0 : 1;
    for (const char* prefix : kForeignPrefixes)
    {
        if (StartsWith(source, prefix))
            return 1;
    }
    // Everything else is handed to creation, which reports it.
    return 0;
}

// A recognised GL prefix that the renderer, level or factories cannot serve gives null without a
// message, as do the silent prefixes. Whatever matches no case at all gets a warning that quotes
// its first ten characters.
GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    const char* text = source.c_str();
    const int renderer = RendererOf(GetUncheckedRealGfxDevice());
    const GpuProgramFactories& factories = GetGpuProgramFactories();
    if (StartsWith(text, "!!GLSL"))
    {
        if (renderer != kGfxRendererOpenGL || !factories.legacyGLSL)
            return nullptr;
        return factories.legacyGLSL(text + 6, output);
    }
    if (const GLFamilyPrefix* entry = FindGLFamilyPrefix(text))
    {
        if (!IsGLFamily(renderer) || !GLFamilyUsable(*entry) || !factories.glesGLSL)
            return nullptr;
        return factories.glesGLSL(text + strlen(entry->prefix), output);
    }
    for (const char* prefix : kSilentPrefixes)
    {
        if (StartsWith(text, prefix))
            return nullptr;
    }
    // Compares the whole text, so "!!error" followed by anything else falls through to the last
    // warning.
    if (source == "!!error")
    {
        printf_console("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (source.empty())
    {
        WarningString("GpuProgram creation error: empty shader string");
        return nullptr;
    }
    const std::string start = source.substr(0, 10);
    WarningString(Format("Failed to create a shader variant (starts with '%s'). You probably have precompiled shader asset from an old Vezod "
                         "version.",
                         start.c_str())
                      .c_str());
    return nullptr;
}

namespace glsl
{
    namespace
    {
        bool IsBlockSeparator(char c)
        {
            return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
        }
    }

    // Returns the bodies of the blocks opened by #ifdef and the name, joined in order. For V, the
    // lines "a", "#ifdef V", "x", "#endif", "b" give "x" with the line breaks around it, and a
    // remainder of "a" and "b". outRemainder may be null but must not be the source string itself,
    // as it is cleared first.
    std::string ExtractDefineBlock(const std::string& defineName, const std::string& source, std::string* outRemainder)
    {
        if (outRemainder)
            outRemainder->clear();
        std::string result;
        const std::string opening = "#ifdef " + defineName;
        size_t previousEnd = 0;        // where the text after the last extracted block starts
        bool anyBlock = false;
        size_t searchFrom = 0;
        while (true)
        {
            const size_t start = source.find(opening, searchFrom);
            if (start == std::string::npos)
                break;
            const size_t body = start + opening.size();
            // The name must end here: when looking for V, "#ifdef V2" is passed over and stays in
            // the remainder.
            if (body >= source.size() || !IsBlockSeparator(source[body]))
            {
                searchFrom = body;
                continue;
            }
            int depth = 1;
            size_t position = body;
            size_t closing = std::string::npos;
            while (true)
            {
                const size_t endif = source.find("#endif", position);
                if (endif == std::string::npos)
                    break;
                const size_t nested = source.find("#if", position);
                // The search text also matches #ifdef and #ifndef, so a nested conditional raises
                // the depth and its own #endif does not close the block.
                if (nested != std::string::npos && nested < endif)
                {
                    ++depth;
                    position = nested + 1;
                    continue;
                }
                position = endif + 1;
                if (--depth == 0)
                {
                    closing = endif;
                    break;
                }
            }
            if (closing == std::string::npos)
                break;   // unterminated: not extracted, and no later block either
            // The copy starts with the separator after the name, so an extracted block is never
            // empty.
            result.append(source, body, closing - body);
            if (outRemainder && start > previousEnd)
                outRemainder->append(source, previousEnd, start - previousEnd);
            // The character right after "#endif" (normally the line break) goes with the block.
            previousEnd = closing + 7;
            anyBlock = true;
            searchFrom = closing + 1;
        }
        if (outRemainder)
        {
            // Without an extracted block the remainder is the whole source. When the source stops
            // right after "#endif", previousEnd lies one past its end, and the size test keeps
            // append from being called with that position.
            if (result.empty() || !anyBlock)
                *outRemainder = source;
            else if (previousEnd < source.size())
                outRemainder->append(source, previousEnd, std::string::npos);
        }
        return result;
    }
}
