// vezod-rizuzev-dump: what the shader language front end makes of a text.
//
//   vezod-rizuzev-dump FILE [--renderer 0|17] [--program-tag TAG]... [--tokens]
//   vezod-rizuzev-dump --blob FILE
//
// Prints the parse tree of the shader text for the renderer (properties,
// subshaders with tags and LOD, passes with every state field, programs,
// sub-programs and parameters), or with --tokens the token stream with line
// numbers, then "Messages:" and the ordered messages. Named sub-programs are
// kept by the renderer's platform check: renderer 0 wants "opengl" in the name,
// renderer 17 one of the GL core device's program tags, by default the one it
// records on a core context ("glcore "); each --program-tag replaces that list.
// --blob loads a compiled program blob and prints its sub-program.
// Exits 0 when something was printed (a failed parse prints its messages), 1
// when the file cannot be read or the blob is refused, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Shading/Language/GpuProgramBlob.h"
#include "Runtime/Shading/Language/ParserRecords.h"
#include "Runtime/Shading/Language/ShaderErrors.h"
#include "Runtime/Shading/Language/ShaderParser.h"
#include "Tools/RizuzevDump/RizuzevDump.h"

namespace
{
    struct Options
    {
        const char* path = nullptr;
        bool blob = false;
        bool tokens = false;
        int renderer = kGfxRendererOpenGL;
        std::vector<std::string> programTags;
    };

    int Usage()
    {
        fprintf(stderr, "usage: vezod-rizuzev-dump FILE [--renderer 0|17] [--program-tag TAG]... [--tokens]\n"
                        "       vezod-rizuzev-dump --blob FILE\n");
        return 2;
    }

    bool ParseOptions(int argc, char** argv, Options& options)
    {
        for (int i = 1; i < argc; ++i)
        {
            const char* argument = argv[i];
            const bool hasValue = i + 1 < argc;
            if (strcmp(argument, "--blob") == 0 && hasValue && !options.path)
            {
                options.blob = true;
                options.path = argv[++i];
            }
            else if (strcmp(argument, "--tokens") == 0)
                options.tokens = true;
            else if (strcmp(argument, "--renderer") == 0 && hasValue)
            {
                const std::string value = argv[++i];
                if (value != "0" && value != "17")
                    return false;
                options.renderer = atoi(value.c_str());
            }
            else if (strcmp(argument, "--program-tag") == 0 && hasValue)
                options.programTags.push_back(argv[++i]);
            else if (argument[0] != '-' && !options.path)
                options.path = argument;
            else
                return false;
        }
        return options.path != nullptr;
    }

    bool ReadFile(const char* path, std::string& bytes)
    {
        FILE* file = fopen(path, "rb");
        if (!file)
        {
            fprintf(stderr, "vezod-rizuzev-dump: cannot open %s\n", path);
            return false;
        }
        char buffer[65536];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.append(buffer, count);
        const bool failed = ferror(file) != 0;
        fclose(file);
        if (failed)
            fprintf(stderr, "vezod-rizuzev-dump: cannot read %s\n", path);
        return !failed;
    }

    // What the GL core device records on a core context, unless told otherwise.
    void SetProgramTags(const std::vector<std::string>& tags)
    {
        static std::vector<std::string> s_Tags;
        s_Tags = tags.empty() ? std::vector<std::string>{"glcore "} : tags;
        GraphicsCapsGLES& gles = gGraphicsCaps.gles;
        gles.programTagCount = 0;
        for (const std::string& tag : s_Tags)
            if (gles.programTagCount < GraphicsCapsGLES::kMaxProgramTags)
                gles.programTags[gles.programTagCount++] = tag.c_str();
    }
}

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();

    std::string bytes;
    if (!ReadFile(options.path, bytes))
        return 1;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());

    if (options.blob)
    {
        Rizuzev::ParserSubProgram* subProgram = Rizuzev::LoadGpuProgramFromData(data, data + bytes.size());
        if (!subProgram)
        {
            fprintf(stderr, "vezod-rizuzev-dump: %s is no compiled program blob, or ends early\n", options.path);
            return 1;
        }
        fputs(DumpSubProgram(*subProgram, 0).c_str(), stdout);
        delete subProgram;
        return 0;
    }

    SetProgramTags(options.programTags);
    ShaderErrors errors;
    if (options.tokens)
    {
        std::vector<Rizuzev::ScannedToken> tokens;
        Rizuzev::ScanShaderTokens(bytes.data(), bytes.size(), tokens, errors);
        fputs(DumpTokens(tokens).c_str(), stdout);
    }
    else
    {
        Rizuzev::ParserShader* shader =
            PreParseShader(bytes.data(), bytes.size(), static_cast<GfxDeviceRenderer>(options.renderer), errors);
        if (shader)
            fputs(DumpParsedShader(*shader).c_str(), stdout);
        else
            fputs("No parse tree: the parse failed\n", stdout);
        VEZOD_DELETE(shader, kMemShader);
    }
    printf("Messages:\n%s", DumpMessages(errors).c_str());
    return 0;
}
