/*
 * Turns a shader text into a parser tree, or into a plain token list, and supplies the root render
 * state and the platform test that go with a parse. The scanner and grammar exchange data through
 * process-wide globals, so both entry points open a ParseSession first: it takes the parser lock,
 * resets those globals and pushes a default state. SetupLexer, yyparse or ReadNextToken, and
 * TearDownLexer then run in that order inside the session. When the session ends, the globals and
 * the state stack are emptied while the lock is still held.
 */
#include "Runtime/Shading/Language/ShaderParser.h"

#include <cstring>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Shading/Language/Lexer.h"
#include "Runtime/Shading/Language/ParserGlobals.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/ShaderTags.h"

// The grammar's entry point returns 0 when it accepted the text and nonzero after a syntax error
// or an exhausted stack. It has no parameters: its input and its results pass through the globals
// that ParseSession and SetupLexer set.
int yyparse();

namespace Rizuzev
{
    void StaticInitializeRizuzev(void*)
    {
        keywords::Initialize();
        shadertag::Initialize();
        ClearParserStateStack();
    }

    void StaticDestroyRizuzev(void*)
    {
        // The stack owns the states pushed on it, so whatever is left has to be deleted before the
        // stack itself is cleared.
        while (ParserStateStackSize() > 0)
            delete PopParserState();
        ClearParserStateStack();
        keywords::Cleanup();
        shadertag::Cleanup();
    }
}

namespace
{
    RegisterRuntimeInitializeAndCleanup s_RizuzevRegistration(&Rizuzev::StaticInitializeRizuzev, &Rizuzev::StaticDestroyRizuzev, 0);
}

namespace
{
    constexpr size_t kStringPoolBlockSize = 0x8000;

    // The parse-wide state for one text, set up under the parse lock and torn
    // down on every path, so that a failed parse leaves nothing behind but the
    // shader name and the messages.
    class ParseSession
    {
    public:
        // Text and length are references so that skipping the mark moves the caller's own pointer
        // and count, which it then hands to SetupLexer.
        ParseSession(const char*& text, unsigned long& length, GfxDeviceRenderer renderer, ShaderErrors& errors)
            : m_Lock(Rizuzev::GetParserLock())
            , m_Strings(kStringPoolBlockSize, "ALLOC_TEMP_STRINGS")
        {
            // A byte-order mark is not part of the language.
            if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB
                && static_cast<unsigned char>(text[2]) == 0xBF)
            {
                // The length test keeps the three reads inside the text. For EF BB BF followed by
                // "Shader", length 9 becomes 6 and text points at the S.
                text += 3;
                length -= 3;
            }
            g_ParserCurrentRendererType = renderer;
            // The bottom entry of the state stack, owned by the stack from PushParserState on and
            // deleted by the destructor.
            Rizuzev::ParserShaderState* root = new Rizuzev::ParserShaderState;
            CreateDefaultShaderState(*root);
            Rizuzev::PushParserState(root);
            g_LastParsedShaderName.clear();
            g_ParserCurrentErrors = &errors;
            g_ParserAllocator = &m_Strings;
            s_IgnoreCurrentSubProgram = false;
        }

        // This body runs before the members are destroyed, so the globals stop pointing into the
        // string pool before it is freed, and all of it happens under the lock.
        ~ParseSession()
        {
            g_ParserAllocator = nullptr;
            g_ParserCurrentErrors = nullptr;
            g_ParserCurrentShader = nullptr;
            s_IgnoreCurrentSubProgram = false;
            // Programs of a pass the text never closed, or of a Program command
            // outside a pass after the last one.
            Rizuzev::ClearPendingPrograms();
            while (Rizuzev::ParserStateStackSize() > 0)
                delete Rizuzev::PopParserState();
            Rizuzev::ClearParserStateStack();
        }

    private:
        // Declared first so that it is locked before the pool is created and, as members are
        // destroyed in reverse order, released after the pool is gone.
        AutoLock m_Lock;
        StackAllocator m_Strings;
    };
}

Rizuzev::ParserShader* PreParseShader(const char* text, unsigned long length, GfxDeviceRenderer renderer, ShaderErrors& errors)
{
    ParseSession session(text, length, renderer, errors);
    Rizuzev::ParserShader* shader = VEZOD_NEW(Rizuzev::ParserShader, kMemShader)();
    // The grammar reaches the tree through this global. The session's destructor resets it, so it
    // does not outlive the parse.
    g_ParserCurrentShader = shader;
    // Starts as a failure, so a text that SetupLexer refuses is treated like one with a syntax
    // error.
    int result = 1;
    if (SetupLexer(text, length))
        result = yyparse();
    TearDownLexer();
    // A failed parse may have filled part of the tree; it is destroyed here and does not reach the
    // caller.
    if (result != 0)
        VEZOD_DELETE(shader, kMemShader);
    return shader;
}

void CreateDefaultShaderState(Rizuzev::ParserShaderState& state)
{
    using Rizuzev::FloatVal;
    using Rizuzev::VectorVal;
    state.zTest = FloatVal(4.0f);
    state.zWrite = FloatVal(1.0f);
    state.alphaTest = 0;
    state.alphaTestReference = FloatVal(0.0f);
    state.shininess = FloatVal(0.0f);
    state.cull = FloatVal(2.0f);
    state.offsetFactor = FloatVal(0.0f);
    state.offsetUnits = FloatVal(0.0f);
    state.lighting = false;
    state.alphaToMask = FloatVal(0.0f);
    state.srcBlend = FloatVal(1.0f);
    state.destBlend = FloatVal(0.0f);
    state.srcBlendAlpha = FloatVal(1.0f);
    state.destBlendAlpha = FloatVal(0.0f);
    state.blendOp = FloatVal(0.0f);
    state.blendOpAlpha = FloatVal(0.0f);
    state.colorMask = FloatVal(15.0f);
    state.color = VectorVal(0.0f, 0.0f, 0.0f, 1.1f);
    state.matDiffuse = state.matAmbient = state.matSpecular = state.matEmission = VectorVal(0.0f, 0.0f, 0.0f, 1.0f);
    state.separateSpecular = false;
    state.stencilRef = FloatVal(0.0f);
    // The shared stencil fields and their front and back variants start with equal values, so both
    // faces behave alike until a command changes one of them.
    state.stencilReadMask = state.stencilWriteMask = FloatVal(255.0f);
    state.stencilComp = state.stencilCompFront = state.stencilCompBack = FloatVal(8.0f);
    state.stencilOp = state.stencilFailOp = state.stencilZFailOp = FloatVal(0.0f);
    state.stencilOpFront = state.stencilFailOpFront = state.stencilZFailOpFront = FloatVal(0.0f);
    state.stencilOpBack = state.stencilFailOpBack = state.stencilZFailOpBack = FloatVal(0.0f);
    // Fog follows the global fog settings unless a Fog block says otherwise.
    state.fogStart.name.Init("vezod_FogStart");
    // These fields get a property name instead of a constant, so the value is looked up under that
    // name when the state is applied.
    state.fogEnd.name.Init("vezod_FogEnd");
    state.fogDensity.name.Init("vezod_FogDensity");
    state.fogColor.name.Init("vezod_FogColor");
    state.fogMode = -1;
    state.gpuProgramID = -1;
    state.colorMaterial = 0;
    state.lod = 0;
}

// The test is a substring search: on D3D11 the name "d3d11 " is kept and "d3d9 " is skipped, while
// a longer name that contains "d3d11" is kept too.
bool ComputeIgnoreCurrentSubProgram(GfxDeviceRenderer renderer, const char* platformName)
{
    if (!platformName)
        return false;
    const char* required = nullptr;
    switch (renderer)
    {
        case kGfxRendererOpenGL: required = "opengl"; break;
        case kGfxRendererD3D9: required = "d3d9"; break;
        case kGfxRendererD3D11: required = "d3d11"; break;
        case kGfxRendererPS3: required = "ps3"; break;
        case kGfxRendererXbox360: required = "xbox360"; break;
        case kGfxRendererPSVita: required = "psp2"; break;
        case kGfxRendererPS4: required = "ps4"; break;
        case kGfxRendererXboxOne: required = "xboxone"; break;
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
        {
            // The program tags the GL device recorded ("glcore ", "gles " ...,
            // with their trailing blank).
            const GraphicsCapsGLES& gles = gGraphicsCaps.gles;
            // One matching tag is enough to keep the sub-program, and with no tags recorded every
            // named one is skipped. The trailing blank matters: "gles " is not found in "gles3 ".
            for (int i = 0; i < gles.programTagCount && i < GraphicsCapsGLES::kMaxProgramTags; ++i)
                if (gles.programTags[i] && strstr(platformName, gles.programTags[i]))
                    return false;
            return true;
        }
        default: return false;
    }
    return strstr(platformName, required) == nullptr;
}

namespace Rizuzev
{
    void ScanShaderTokens(const char* text, unsigned long length, std::vector<ScannedToken>& tokens, ShaderErrors& errors)
    {
        // No tree is created here, so g_ParserCurrentShader stays null during the scan.
        ParseSession session(text, length, kGfxRendererNull, errors);
        if (SetupLexer(text, length))
        {
            ScannedToken token;
            while (ReadNextToken(token) != 0)
            {
                // The token is appended before its code is tested, so a negative code is the last
                // element of the list, while the 0 that ends the loop is not stored.
                tokens.push_back(token);
                // A negative code ends the input for the parser: stop there too.
                if (token.code < 0)
                    break;
            }
        }
        TearDownLexer();
    }
}
