#include "Tests/GI/GITestScenes.h"

#include <cstring>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"

namespace
{
// The player starts the file system before it reads anything; so do the tests.
struct FileSystemStarter
{
    FileSystemStarter()
    {
        if (!FileSystemIsMounted())
            FileSystem::Start();
    }
} gStarter;
}  // namespace

Hash128 TestHash(uint8_t first, uint8_t last)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.hashData.bytes[i] = uint8_t(i * 17 + 1);
    h.hashData.bytes[0] = first;
    h.hashData.bytes[15] = last;
    return h;
}

Geo::GeoGuid TestGuid(uint64_t a, uint64_t b) { return Geo::GeoGuid{a, b}; }

std::vector<Enlighten::PrecomputeQuad> BoxRoom(int n)
{
    // Each face's normal (edgeU x edgeV) points into the room.
    return {
        {{-1, 0, -1}, {0, 0, 2}, {2, 0, 0}, n, n},   // floor, +y
        {{-1, 2, -1}, {2, 0, 0}, {0, 0, 2}, n, n},   // ceiling, -y
        {{-1, 0, -1}, {0, 2, 0}, {0, 0, 2}, n, n},   // x = -1, +x
        {{1, 0, -1}, {0, 0, 2}, {0, 2, 0}, n, n},    // x = +1, -x
        {{-1, 0, -1}, {2, 0, 0}, {0, 2, 0}, n, n},   // z = -1, +z
        {{-1, 0, 1}, {0, 2, 0}, {2, 0, 0}, n, n},    // z = +1, -z
    };
}

Enlighten::PrecomputedSystem PrecomputeBoxRoom(const Geo::GeoGuid& guid, int n) { return Enlighten::PrecomputeSystem(guid, BoxRoom(n), {}); }

void WriteRawFile(const std::string& path, const std::string& bytes)
{
    std::string parent = DeleteLastPathNameComponent(path);
    if (!IsDirectoryCreated(parent))
        CreateDirectoryRecursive(parent);
    WriteBytesToFile(bytes.data(), bytes.size(), path);
}

std::string Int32Bytes(std::initializer_list<int32_t> values)
{
    std::string out;
    for (int32_t v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}
