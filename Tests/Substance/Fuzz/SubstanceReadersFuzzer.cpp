// Reads arbitrary bytes with the procedural-material readers of outside text
// and files, on the real object model: the first byte chooses
//   0: a texture cache file (written to a scratch folder and read back for a
//      texture record whose format and mip setting come from the next two
//      bytes), in full and as the check alone;
//   1: a visibleIf expression of an input, over inputs of every kind;
//   2: a preset, applied to a material with inputs of every value layout.
// Whatever the bytes, the reads stay inside them. A cache file taken holds
// exactly the levels its header describes, and the check agrees with the full
// read; an expression answers the same twice; a preset written after any
// preset and applied again writes the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzSubstanceReaders: %s\n", what);
    std::abort();
}

void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

std::string s_Folder;
ProceduralMaterial* s_Material = nullptr;

SubstanceInput Input(const char* name, int type, int internalType)
{
    SubstanceInput input;
    input.name = name;
    input.type = type;
    input.internalType = internalType;
    input.value.scalar[0] = 0.5f;
    input.value.scalar[1] = 2.0f;
    return input;
}

void StartRuntime()
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Object::CallInitializeClass();
    if (!FileSystemIsMounted())
        FileSystem::Start();
    SetIsWorldPlaying(true);
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/vezod-substance-fuzz-XXXXXX";
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) == nullptr)
        Fail("no scratch folder");
    s_Folder = text.data();
    s_Material = static_cast<ProceduralMaterial*>(Object::Produce(kProceduralMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (s_Material == nullptr)
        Fail("no material");
    s_Material->Reset();
}

// Inputs of every kind and layout: floats of one to four components,
// integers and integer vectors, booleans, an image, and names the preset
// reader must never set.
std::vector<SubstanceInput> Inputs()
{
    return {Input("a", 1, 0), Input("b", 0, 4), Input("color", 6, 2), Input("v4", 4, 3), Input("i2", 1, 8), Input("i3", 1, 9), Input("i4", 1, 10),
            Input("flag", 0, 4), Input("picture", 8, 5), Input("text", 1, 6), Input("$outputsize", 1, 8), Input("$normalformat", 1, 4), Input("mytype", 1, 0),
            Input("subject", 1, 0)};
}

void ReadCacheFile(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const int formats[] = {kTexFormatRGBA32, kTexFormatDXT1, kTexFormatDXT5, kTexFormatARGB32, kTexFormatRGB24};
    ProceduralTextureData record;
    record.texture = 1;
    record.graphUID = 7;
    record.textureFormat = formats[data[0] % 5];
    record.mipmaps = data[1] % 16;
    const std::string path = s_Folder + "/7.cache";
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data + 2, 1, size - 2, file);
        std::fclose(file);
    }
    ProceduralMaterialData reader;
    SubstanceResults results;
    std::string out;
    const bool checked = reader.ReadCachedTexture(out, results, s_Folder, record, true);
    Check(results.empty(), "the check read pixels");
    const bool read = reader.ReadCachedTexture(out, results, s_Folder, record, false);
    Check(checked == read, "the check and the full read disagree");
    Check(read == (results.count(1) == 1), "a read that keeps a failed entry or loses a taken one");
    if (!read)
        return;
    const SubstanceTexture_& texture = results[1];
    Check(texture.buffer != nullptr, "a taken file without pixels");
    const int mips = texture.mipmapCount == 0 ? CalculateMipMapCount3D(texture.level0Width, texture.level0Height, 1) : texture.mipmapCount;
    const int64_t bytes = CalculateMipMapOffset(texture.level0Width, texture.level0Height, static_cast<TextureFormat>(record.textureFormat), mips);
    Check(bytes + 16 == static_cast<int64_t>(size - 2), "a taken file whose length is not its levels'");
    // Every byte of the levels is there to read.
    volatile uint8_t sum = 0;
    for (int64_t i = 0; i < bytes; ++i)
        sum = static_cast<uint8_t>(sum + static_cast<const uint8_t*>(texture.buffer)[i]);
    VEZOD_FREE(kMemSubstance, texture.buffer);
}

void Evaluate(const uint8_t* data, size_t size)
{
    s_Material->GetInputs() = Inputs();
    s_Material->FindSubstanceInput("subject")->visibleIf.assign(reinterpret_cast<const char*>(data), size);
    const bool first = s_Material->IsProceduralInputVisible("subject");
    Check(first == s_Material->IsProceduralInputVisible("subject"), "an expression answered twice differently");
}

void ApplyPreset(const uint8_t* data, size_t size)
{
    s_Material->GetInputs() = Inputs();
    s_Material->SetPreset(std::string(reinterpret_cast<const char*>(data), size));
    const std::string written = s_Material->GetPreset();
    Check(s_Material->SetPreset(written), "a written preset is refused");
    const std::string again = s_Material->GetPreset();
    Check(s_Material->SetPreset(again), "a written preset is refused");
    Check(again == s_Material->GetPreset(), "a written preset does not read back to itself");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartRuntime();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        s_Material->GetInputs() = Inputs();
        const std::string seeds[] = {std::string(1, '\2') + s_Material->GetPreset(), std::string(1, '\1') + "input[\"a\"] > 0.25 && !input.flag || input.color.z"};
        int n = 0;
        for (const std::string& seed : seeds)
            if (FILE* file = std::fopen((std::string(folder) + "/seed-text-" + std::to_string(n++)).c_str(), "wb"))
            {
                std::fwrite(seed.data(), 1, seed.size(), file);
                std::fclose(file);
            }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Exactly the bytes after the selector, so that the sanitizer sees any read past them.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 3)
    {
        case 0:
            ReadCacheFile(bytes.data(), bytes.size());
            break;
        case 1:
            Evaluate(bytes.data(), bytes.size());
            break;
        default:
            ApplyPreset(bytes.data(), bytes.size());
            break;
    }
    return 0;
}

// Blocks that live as long as the process: the memory manager's large blocks
// and the 2D physics world, made on first use.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:BucketAllocator::AddLargeBlock\nleak:libbox2d.so\n";
}
