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
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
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
// The file's bytes, or false after saying why not: a folder or a device opens
// like a file but fails (or never ends) when read.
bool ReadWholeFile(const char* path, std::string& text)
{
    struct stat info;
    if (stat(path, &info) != 0)
    {
        fprintf(stderr, "vezod-weld: cannot open %s: %s\n", path, strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        fprintf(stderr, "vezod-weld: %s is %s, not a position file\n", path, S_ISDIR(info.st_mode) ? "a folder" : "no regular file");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "vezod-weld: cannot open %s\n", path);
        return false;
    }
    // A read error inside the stream buffer is thrown past the iterators.
    try
    {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    catch (const std::exception& error)
    {
        fprintf(stderr, "vezod-weld: cannot read %s: %s\n", path, error.what());
        return false;
    }
    return true;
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

    std::string text;
    if (!ReadWholeFile(argv[1], text))
        return 1;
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
