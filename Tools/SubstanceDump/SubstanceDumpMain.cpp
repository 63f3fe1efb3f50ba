// vezod-substance-dump [PACKAGE]: the graphs of a package file (our packed
// format, as a substance archive stores it), each with its inputs (name,
// internal type, UID, range, default) and outputs (UID, node, usage, format,
// mipmaps); without a file, the tests' "Bricks" package.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "External/Substance/SubstanceGraph.h"
#include "Tests/Substance/SubstanceTestGraph.h"

namespace
{
// Codes 6 and 7 have no name in the table and print as their number in brackets; 8 gives "int2",
// and 11 or more gives "?". The bound must stay equal to the number of entries.
const char* TypeName(uint32_t type)
{
    static const char* const kNames[] = {"float", "float2", "float3", "float4", "int", "image", "(6)", "(7)", "int2", "int3", "int4"};
    return type < 11 ? kNames[type] : "?";
}

// The bound is the library's kNodeKindCount, not the table's length, so a kind added there needs a
// name here too, at the same index.
const char* NodeName(uint32_t kind)
{
    static const char* const kNames[] = {"colour", "gradient", "noise", "blend", "levels", "normal-from-height", "image-input"};
    return kind < substance::kNodeKindCount ? kNames[kind] : "?";
}

// Any value other than the two DXT ones prints as RGBA32, an unknown one included.
const char* FormatName(uint32_t format)
{
    return format == substance::kOutputDXT1 ? "DXT1" : (format == substance::kOutputDXT5 ? "DXT5" : "RGBA32");
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<uint8_t> bytes;
    if (argc > 1)
    {
        std::ifstream file(argv[1], std::ios::binary);
        if (!file)
        {
            fprintf(stderr, "vezod-substance-dump: cannot open %s\n", argv[1]);
            return 1;
        }
        // The stream-buffer iterators take the raw bytes, with no skipping of white space; an
        // empty file leaves the vector empty and goes on to the parser.
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    else
        bytes = substancetest::MakePackageBytes();
    substance::Package package;
    std::string error;
    // Nothing has gone to standard output before this point, so a package that fails to parse
    // leaves only the message and exit code 1.
    if (!substance::ParsePackage(bytes.data(), bytes.size(), package, error))
    {
        fprintf(stderr, "vezod-substance-dump: %s\n", error.c_str());
        return 1;
    }
    printf("package: %zu bytes, %zu graph(s)\n", bytes.size(), package.graphs.size());
    for (const substance::Graph& graph : package.graphs)
    {
        printf("graph \"%s\"\n", graph.name.c_str());
        for (const substance::Input& input : graph.inputs)
            printf("  input \"%s\" %s uid %u range %g..%g default %g %g %g %g\n", input.name.c_str(), TypeName(input.internalType), input.uid,
                   input.minimum, input.maximum, input.defaultValue[0], input.defaultValue[1], input.defaultValue[2], input.defaultValue[3]);
        for (size_t i = 0; i < graph.nodes.size(); ++i)
        {
            const substance::Node& node = graph.nodes[i];
            printf("  node %zu %s sources %d %d %d, %zu binding(s)\n", i, NodeName(node.kind), node.sources[0], node.sources[1], node.sources[2],
                   node.bindings.size());
        }
        for (const substance::Output& output : graph.outputs)
        {
            // An output's size depends on the input values, so it is worked out from the graph's
            // defaults.
            const substance::InputValues values = substance::InputValues::Defaults(graph);
            int width = 0, height = 0;
            substance::OutputSize(graph, values, width, height);
            printf("  output uid %u node %u usage %u %s %s, %d x %d at the defaults\n", output.uid, output.node, output.usage, FormatName(output.format),
                   output.mipmaps == 0 ? "mipmapped" : "one level", width, height);
        }
    }
    return 0;
}
