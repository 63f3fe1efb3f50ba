// Links arbitrary bytes as substance assemblies through our linker: the input
// is cut into two packages (the first byte says where), each pushed (a
// package that does not parse adds nothing); outputs are made by shuffling the
// channels of the first outputs of the link, with format and mip codes from
// the input, the first input is made a constant, the selection emptied and one
// output selected, and the link made. Whatever the bytes, the pushes and the
// link stay inside them; renewed UIDs are reported for every collision; a
// link that succeeds gives a package that parses (so its UIDs are unique), an
// engine handle opens on it, lists every input and output, and computes its
// small outputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "External/Substance/SubstanceGraph.h"
#include "External/Substance/SubstanceKit.h"
#include "Tests/Substance/SubstanceTestGraph.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "SubstanceLinkerFuzzer: %s\n", what);
        abort();
    }
}

size_t s_Collisions = 0;

void OnCollision(SubstanceLinkerHandle*, SubstanceLinkerUIDCollisionType type, unsigned previous, unsigned renewed)
{
    Check(type == Substance_Linker_UIDCollision_Input || type == Substance_Linker_UIDCollision_Output, "a collision of no kind");
    Check(previous != renewed, "a collision that renews nothing");
    ++s_Collisions;
}

// The UIDs of the first outputs of a package that parses.
std::vector<uint32_t> OutputUIDs(const uint8_t* data, size_t size)
{
    substance::Package package;
    std::string error;
    std::vector<uint32_t> uids;
    if (substance::ParsePackage(data, size, package, error))
        for (const substance::Graph& graph : package.graphs)
            for (const substance::Output& output : graph.outputs)
                uids.push_back(output.uid);
    return uids;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        // The tests' package twice: the second push renews every UID.
        const std::vector<uint8_t> package = substancetest::MakePackageBytes();
        std::vector<uint8_t> seed = {static_cast<uint8_t>(package.size() & 0xFF), static_cast<uint8_t>(package.size() >> 8), 0, 17, 1};
        seed.insert(seed.end(), package.begin(), package.end());
        seed.insert(seed.end(), package.begin(), package.end());
        const std::string path = std::string(folder) + "/seed-two-pushes";
        if (FILE* file = fopen(path.c_str(), "wb"))
        {
            fwrite(seed.data(), 1, seed.size(), file);
            fclose(file);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const size_t split = std::min<size_t>(size - 5, size_t(data[0]) | (size_t(data[1]) << 8));
    const unsigned mips = data[2] % 20, formatCode = data[3], channelBits = data[4];
    // Exactly the bytes of each package, so that the sanitizer sees any read past them.
    const std::vector<uint8_t> first(data + 5, data + 5 + split), second(data + 5 + split, data + size);
    SubstanceLinkerContext* context = nullptr;
    Check(substanceLinkerContextInit(&context, 0x10001, 0x13) == 0, "no linker context");
    Check(substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision, reinterpret_cast<void*>(&OnCollision)) == 0, "no callback");
    SubstanceLinkerHandle* linker = nullptr;
    Check(substanceLinkerHandleInit(&linker, context) == 0, "no linker handle");
    s_Collisions = 0;
    std::vector<uint32_t> sources;
    for (const std::vector<uint8_t>* package : {&first, &second})
        if (substanceLinkerHandlePushAssemblyMemory(linker, reinterpret_cast<const char*>(package->data()), package->size()) == 0)
            for (uint32_t uid : OutputUIDs(package->data(), package->size()))
                sources.push_back(uid);
    // A collision renames the second package's UIDs: its outputs are known by
    // new UIDs, which the shuffle may not find; that is refused, not a fault.
    unsigned created = 0;
    if (!sources.empty())
    {
        SubstanceLinkerShuffle shuffle{};
        for (int c = 0; c < 4; ++c)
            shuffle.channels[c] = {sources[c % sources.size()], (channelBits >> (2 * c)) & 3u, (channelBits & 1) ? 1.0f : 0.0f, (channelBits & 1) ? 0.0f : 1.0f};
        shuffle.useLevels = channelBits >> 7;
        const int code = substanceLinkerHandleCreateOutput(linker, &created, formatCode, mips, 2, &shuffle);
        Check(code == 0 || created == 0, "a refused output has a UID");
        const int32_t constant[4] = {2, 2, 0, 0};
        substanceLinkerConstifyInput(linker, 1, constant);
        Check(substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_UnselectAll, 0) == 0, "the selection cannot be emptied");
        substanceLinkerHandleSelectOutputs(linker, Substance_Linker_Select_Select, sources.back());
    }
    const unsigned char* linked = nullptr;
    size_t linkedSize = 0;
    if (substanceLinkerHandleLink(linker, &linked, &linkedSize) == 0)
    {
        const std::vector<uint8_t> bytes(linked, linked + linkedSize);
        substance::Package package;
        std::string error;
        Check(substance::ParsePackage(bytes.data(), bytes.size(), package, error), "the linked data does not parse");
        Check(package.version == substance::kLinkedPackageVersion, "the linked data is not of the linked version");
        SubstanceContext* engine = nullptr;
        Check(substanceContextInitImpl(&engine, nullptr, 0x10004, 0) == 0, "no engine context");
        SubstanceHandle* handle = nullptr;
        Check(substanceHandleInit(&handle, engine, bytes.data(), bytes.size(), nullptr) == 0, "no handle on linked data");
        unsigned inputs = 0, outputs = 0;
        Check(substanceHandleGetCounts(handle, &inputs, &outputs) == 0 && outputs > 0, "linked data without outputs");
        SubstanceInputDesc inputDesc{};
        Check(substanceHandleGetInputDesc(handle, inputs, &inputDesc) != 0, "an input past the last");
        for (unsigned o = 0; o < outputs && o < 4; ++o)
        {
            SubstanceOutputDesc desc{};
            Check(substanceHandleGetOutputDesc(handle, o, &desc) == 0, "an output without description");
            // Small outputs only: the render is per texel.
            if (uint64_t(desc.level0Width) * desc.level0Height > 64 * 64)
                continue;
            Check(substanceHandlePushOutputs(handle, 0, &o, 1, 0) == 0, "a listed output cannot be asked for");
            substanceHandleStart(handle, 0);
            SubstanceTexture_ texture{};
            if (substanceHandleGetOutputs(handle, 0, o, 1, &texture) == 0)
            {
                Check(texture.level0Width == desc.level0Width && texture.level0Height == desc.level0Height, "the pixels are not of the described size");
                substanceContextMemoryFree(engine, texture.buffer);
            }
        }
        substanceHandleRelease(handle);
        substanceContextRelease(engine);
    }
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
    return 0;
}
