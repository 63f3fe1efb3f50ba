// Reads arbitrary bytes as a substance package. Whatever the bytes, the parse
// must stay inside them (the address sanitizer watches an allocation of
// exactly their size). A package it keeps must be sound: every source points
// backwards, every binding and output names what exists; written back it
// gives the same bytes, and every output of a small size renders.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "External/Substance/SubstanceGraph.h"
#include "Tests/Substance/SubstanceTestGraph.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "SubstancePackageFuzzer: %s\n", what);
        abort();
    }
}
}  // namespace

// With VEZOD_FUZZ_SEED_DIR set, writes the tests' package there so that the
// corpus starts from a package that parses.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        const std::vector<uint8_t> seed = substancetest::MakePackageBytes();
        const std::string path = std::string(folder) + "/seed-package";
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
    std::vector<uint8_t> bytes(data, data + size);
    substance::Package package;
    std::string error;
    if (!substance::ParsePackage(bytes.data(), bytes.size(), package, error))
    {
        Check(package.graphs.empty() && !error.empty(), "a refusal keeps graphs or gives no reason");
        return 0;
    }
    Check(substance::WritePackage(package) == bytes, "a kept package does not write back to its bytes");
    for (const substance::Graph& graph : package.graphs)
    {
        for (size_t i = 0; i < graph.nodes.size(); ++i)
        {
            for (int32_t source : graph.nodes[i].sources)
                Check(source >= -1 && source < static_cast<int32_t>(i), "a source points forward");
            for (const substance::Binding& binding : graph.nodes[i].bindings)
                Check(binding.input < graph.inputs.size() && binding.param < 8 && binding.component < 4, "a binding names nothing");
        }
        substance::InputValues values = substance::InputValues::Defaults(graph);
        // Small outputs only: the render is per texel.
        const int index = graph.FindInput("$outputsize");
        if (index >= 0)
            values.scalars[index * 4] = values.scalars[index * 4 + 1] = 2;
        for (uint32_t output = 0; output < graph.outputs.size() && output < 4; ++output)
        {
            Check(graph.outputs[output].node < graph.nodes.size(), "an output names no node");
            if (index < 0)
                continue;
            substance::RenderedTexture texture;
            Check(substance::RenderOutput(graph, values, output, texture), "a kept output does not render");
        }
    }
    return 0;
}
