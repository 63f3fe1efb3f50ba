// Reads arbitrary bytes as the particle system renderer's own stored fields
// (its eight settings and four mesh references) through the streamed reader
// in both byte orders, with the renderer's own stored-form templates over a
// stand-in reference (this build has no object model).
//
// Whatever the bytes, the read must stay inside them (the address sanitizer
// watches an allocation of exactly their size); the consistency check must
// leave no negative or NaN size limit and a normal direction in [0, 1]; and
// what was read writes and reads back to the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemRendererStoredForm.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "ParticleRendererReaderFuzzer: %s\n", what);
        abort();
    }
}

struct Reference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<Mesh>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

struct StoredRenderer
{
    ParticleSystemRendererData data;
    Reference meshes[4];
    static const char* GetTypeString() { return "ParticleSystemRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemStoredForm::TransferRendererSettings(data, transfer);
        ParticleSystemStoredForm::TransferRendererMeshes(meshes, transfer);
    }
};

template<bool kSwap>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    StoredRenderer stored;
    const ReadResult result = ReadFromBytes<kSwap>(input, stored);
    if (result.outOfBounds)
        return;
    Check(result.endPosition <= input.size(), "a read ended past the data without being out of bounds");
    const std::vector<uint8_t> written = WriteToBytes<kSwap>(stored);
    StoredRenderer again;
    const ReadResult reread = ReadFromBytes<kSwap>(written, again);
    Check(!reread.outOfBounds && reread.endPosition == written.size(), "a stored renderer does not read back whole");
    Check(WriteToBytes<kSwap>(again) == written, "a stored renderer reads back different");

    ParticleSystemStoredForm::CheckRendererSettings(stored.data);
    Check(stored.data.m_MaxParticleSize >= 0.0f, "a size limit below 0 or NaN after the check");
    Check(stored.data.m_NormalDirection >= 0.0f && stored.data.m_NormalDirection <= 1.0f, "a normal direction outside [0, 1] after the check");
}
}  // namespace

// With VEZOD_FUZZ_SEED_DIR set, writes a default renderer in both byte orders there.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        StoredRenderer seed;
        seed.data.m_RenderMode = 4;
        seed.data.m_SortMode = 1;
        seed.meshes[1].pathID = 7;
        const std::vector<uint8_t> native = WriteToBytes<false>(seed), swapped = WriteToBytes<true>(seed);
        for (const auto& entry : {std::make_pair("renderer-native", &native), std::make_pair("renderer-swapped", &swapped)})
        {
            const std::string path = std::string(folder) + "/" + entry.first;
            if (FILE* file = fopen(path.c_str(), "wb"))
            {
                fwrite(entry.second->data(), 1, entry.second->size(), file);
                fclose(file);
            }
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    ReadArbitraryBytes<false>(bytes);
    ReadArbitraryBytes<true>(bytes);
    return 0;
}
