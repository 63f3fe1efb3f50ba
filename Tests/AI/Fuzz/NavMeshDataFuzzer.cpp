// Reads navigation mesh data with both streamed readers and the tolerant
// reader over the asset's own stored tree, then hands what was read to the
// tile reader and the height query as loading does, so a malformed tile or
// height mesh is caught before a lookup reads it. The first input byte chooses
// the reader. Seeds go to VEZOD_FUZZ_SEED_DIR when it is set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/AI/Detour/DetourAlloc.h"
#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/AI/NavMeshDataStoredForm.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tools/NavMeshBake/NavMeshTileBuilder.h"

// What the fuzzer build has no object model for.
void RegisterBuiltinAllowNameConversions() {}
// The path ID and flags are dropped and the file ID itself is the answer, so a number read from
// the input comes back as an instance ID with no object behind it.
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void ResolveImmediateReference(int, TransferInstructionFlags) {}
// Nor a terrain module: the height query finds no terrain height.
class ITerrainManager;
ITerrainManager* GetITerrainManager()
{
    return nullptr;
}
// Each ID resolves to null, so code that follows a reference sees the object as absent.
Object* Object::IDToPointer(int)
{
    return nullptr;
}
void printf_console(const char*, ...) {}
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
// The parameters after the pointer must match those of the new above: the language calls this form
// only when a constructor throws inside an expression that used that new.
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace
{
// The terrain reference as it is stored, without the object model.
struct StoredReference
{
    int32_t m_FileID = 0;
    int64_t m_PathID = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    // The writers, both kinds of reader and the tree builder all go through this one function, so
    // its order and names fix the stored form: the 32-bit file ID first, then the 64-bit path ID.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_FileID, "m_FileID");
        transfer.Transfer(m_PathID, "m_PathID");
    }
};

typedef NavMeshDataFieldsT<NavMeshParams, StoredReference> Fields;

// A size of zero or less becomes one byte. Without that, malloc(0) may return null, which reads as
// out of memory, and a negative size would turn into a huge size_t.
void* Alloc(int size) { return malloc(static_cast<size_t>(size > 0 ? size : 1)); }
// The same floor matters more here, since realloc with size 0 may free the block and return null.
void* Realloc(void* p, int size) { return realloc(p, static_cast<size_t>(size > 0 ? size : 1)); }
void Free(void* p) { free(p); }

// Built once at start-up and then only read, so every tolerant read walks the same tree. It is
// never freed.
TypeTree* s_Tree = nullptr;

Fields SampleFields()
{
    Fields f;
    f.m_NavMeshParams = NavMeshParams{8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    // Two tiles, of which only the first is given data, so the seeds also carry an empty tile,
    // which Load skips.
    f.m_NavMeshTiles.resize(2);
    NavBuild::GridTileSpec spec;
    spec.cells = 3;
    const std::vector<unsigned char> blob = NavBuild::WriteTileBlob(NavBuild::MakeGridTile(spec));
    f.m_NavMeshTiles[0].m_MeshData.assign(blob.begin(), blob.end());
    HeightMeshData mesh;
    // Bit 0 of i picks x and bit 1 picks z, giving the corners (0,0), (4,0), (0,4) and (4,4) at
    // heights 0, 0.1, 0.2 and 0.3. The bounds below follow from this: y centre 0.15, half height
    // 0.15.
    for (int i = 0; i < 4; ++i)
        mesh.m_Vertices.push_back(Vector3f(static_cast<float>(i & 1) * 4, 0.1f * i, static_cast<float>(i >> 1) * 4));
    for (int i : {0, 2, 1, 1, 2, 3})
        mesh.m_Indices.push_back(i);
    mesh.m_Bounds = AABB(Vector3f(2, 0.15f, 2), Vector3f(2, 0.15f, 2));
    // This reorders the indices in place to suit the leaves, so it has to run after they are
    // filled and before the mesh is copied into the fields.
    HeightMeshQuery::BuildBVTree(mesh.m_Vertices, mesh.m_Indices, mesh.m_Nodes, 1);
    f.m_HeightMeshes.push_back(mesh);
    f.m_Heightmaps.resize_initialized(1);
    f.m_OffMeshLinks.resize(1);
    f.m_OffMeshLinks[0].m_End = Vector3f(3, 0, 3);
    return f;
}

template<bool kSwap>
std::vector<uint8_t> Write(Fields& f)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    f.Transfer(transfer);
    // Finishes the cached writer before the bytes are copied out; a copy taken earlier could lack
    // the tail.
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The control byte goes first, so the file has exactly the layout LLVMFuzzerTestOneInput takes
// apart. The folder must already exist: fopen does not make it, and a failed open just skips the
// seed.
void WriteSeed(const char* folder, const char* name, unsigned char control, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* out = fopen(path.c_str(), "wb"))
    {
        fwrite(&control, 1, 1, out);
        fwrite(bytes.data(), 1, bytes.size(), out);
        fclose(out);
    }
}

void Load(Fields& f)
{
    Nav::dtNavMesh* nav = Nav::dtAllocNavMesh();
    const Nav::dtNavMeshParams params = {8.0f, 2.0f, 0.5f, 0.4f, 0.2f};
    nav->init(&params);
    for (NavMeshTileData& tile : f.m_NavMeshTiles)
    {
        // addTile takes an int, so a larger size would arrive as a negative number.
        if (!tile.m_MeshData.empty() && tile.m_MeshData.size() <= 0x7fffffff)
            nav->addTile(tile.m_MeshData.data(), static_cast<int>(tile.m_MeshData.size()), 0, 1, nullptr);
    }
    for (const AutoOffMeshLinkData& link : f.m_OffMeshLinks)
    {
        Nav::dtOffMeshConnectionParams p = {};
        p.startPos[0] = link.m_Start.x;
        p.startPos[1] = link.m_Start.y;
        p.startPos[2] = link.m_Start.z;
        p.endPos[0] = link.m_End.x;
        p.endPos[1] = link.m_End.y;
        p.endPos[2] = link.m_End.z;
        p.radius = link.m_Radius;
        p.costModifier = -1.0f;
        p.direction = link.m_LinkDirection;
        p.area = link.m_Area;
        // The area comes from the input, and shifting a 32-bit one by 32 or more is undefined.
        // Area 2 gives flag 4; area 40 gives no flag.
        p.flags = link.m_Area < 32 ? 1u << link.m_Area : 0u;
        nav->addOffMeshConnection(p);
    }
    Nav::dtFreeNavMesh(nav);

    HeightMeshQuery query;
    query.Init(0.42f, 0.2f);
    dynamic_array<HeightmapData> noTerrain;
    query.AddHeightData(1, &f.m_HeightMeshes, &noTerrain);
    // Raised by 0.42, the positions look down from 1.42. On the sample mesh, x from 0 to 4 meets
    // the surface, while 5 to 7 fall outside even with the 0.2 square.
    for (int i = 0; i < 8; ++i)
    {
        float p[3] = {static_cast<float>(i), 1.0f, static_cast<float>(i % 3)};
        query.SetPositionHeight(p);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The hooks go in before anything is built, so no block is taken from one allocator and given
    // back to another.
    Nav::dtAllocSetCustom(&Alloc, &Free, &Alloc, &Free, &Realloc);
    Fields sample = SampleFields();
    s_Tree = new TypeTree(kMemTempAlloc);
    ProxyTransfer proxy(*s_Tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(sample, "Base");
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeed(folder, "seed-native", 0, Write<false>(sample));
        WriteSeed(folder, "seed-tolerant", 2, Write<false>(sample));
        // The writer swaps typed fields, but a tile is a plain byte array to it, so the blob has
        // to be swapped by hand. The data goes first because swapping it relies on header counts
        // in native order; the header follows.
        Fields foreign = sample;
        NavMeshTileData& tile = foreign.m_NavMeshTiles[0];
        Nav::dtNavMeshDataSwapEndian(&tile.m_MeshData[0], static_cast<int>(tile.m_MeshData.size()));
        Nav::dtNavMeshHeaderSwapEndian(&tile.m_MeshData[0]);
        WriteSeed(folder, "seed-other-order", 1, Write<true>(foreign));
        WriteSeed(folder, "seed-other-order-tolerant", 3, Write<true>(foreign));
        Fields broken = sample;
        // The mesh has 4 vertices and a 3-node tree, so index 77 and a skip of 50 nodes both point
        // far outside.
        broken.m_HeightMeshes[0].m_Indices[4] = 77;
        broken.m_HeightMeshes[0].m_Nodes[0].i = -50;
        WriteSeed(folder, "seed-bad-height-mesh", 0, Write<false>(broken));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned char control = data[0];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A one-byte input gives an empty array, so the readers also meet a stored form with nothing
    // in it.
    bytes.assign(data + 1, data + size);
    Fields f;
    MemoryCacheReader cacher(bytes);
    switch (control & 3)
    {
        case 0:
        case 1:
        {
            if (control & 1)
            {
                StreamedBinaryRead<true> transfer;
                transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
                f.Transfer(transfer);
                transfer.GetCachedReader().End();
            }
            else
            {
                StreamedBinaryRead<false> transfer;
                transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
                f.Transfer(transfer);
                transfer.GetCachedReader().End();
            }
            break;
        }
        // Values 2 and 3 land here, and the low bit still selects swapping, as it does for the
        // streamed readers.
        default:
        {
            SafeBinaryRead reader;
            const TransferInstructionFlags flags = (control & 1) ? kTransferSwapBytes : kNoTransferInstructionFlags;
            reader.Init(s_Tree->Root(), 0, bytes.size(), flags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
            reader.Transfer(f, "Base");
            reader.GetCachedReader().End();
            break;
        }
    }
    // Nothing above reports failure, so a read cut short is loaded too, with whatever the fields
    // then hold.
    Load(f);
    return 0;
}
