// vezod-weld: welds the identical positions of a position file and prints the
// result.
//
//   vezod-weld FILE
//
// Prints "positions N -> M", the remap ("remap" and one index per position),
// the triangles remapped ("triangles" and their indices, when the file has
// any) and the M positions that stay, one per line. Exits 0 when the file was
// welded or had nothing to weld, 1 when it could not be read or the weld was
// refused (the reason on the console), 2 for a bad command line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GraphicsDevice/Geometry/VertexWelding.h"
#include "Tools/VertexWeld/PositionFile.h"

namespace
{
void PrintIndices(const char* name, const dynamic_array<uint16_t>& indices)
{
    fputs(name, stdout);
    for (uint16_t index : indices)
        printf(" %u", static_cast<unsigned>(index));
    fputc('\n', stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-')
    {
        fprintf(stderr, "usage: vezod-weld FILE\n");
        return 2;
    }
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();

    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "vezod-weld: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PositionFile file;
    std::string error;
    if (!ParsePositionFile(text.data(), text.size(), file, error))
    {
        fprintf(stderr, "vezod-weld: %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    const size_t before = file.positions.size();
    dynamic_array<uint16_t> remap;
    bool welded = WeldVertexArray(file.positions, file.triangles, remap);
    // Refused: the reason was logged, and no remap came back.
    if (!welded && remap.size() != before)
        return 1;
    printf("positions %zu -> %zu\n", before, file.positions.size());
    PrintIndices("remap", remap);
    if (!file.triangles.empty())
        PrintIndices("triangles", file.triangles);
    fputs(FormatPositions(file.positions).c_str(), stdout);
    return 0;
}
