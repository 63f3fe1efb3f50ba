// Reads arbitrary bytes as a stored Sprite (its name, rectangle, offset,
// border, pixels per unit, extrude and render data: texture references, the
// vertex and index arrays, the texture rectangle, packed settings and UV
// transform) through the streamed reader in both byte orders, with the
// sprite's own transfer over stand-ins of the same layout (this build has no
// object model, so texture references stay numbers), then holds the result
// against the geometry checks a loaded sprite goes through. The same bytes
// go through the tolerant reader too, in both byte orders, over the tree the
// sprite's transfer describes and over an older one whose vertices still
// carry their UV (version 1): over the current tree it reads what the
// streamed reader reads whenever both stay inside the bytes, over the older
// one it keeps each vertex's position as that layout stores it, and what
// either keeps is drawable.
//
// Whatever the bytes, the read must stay inside them (the address sanitizer
// watches an allocation of exactly their size) and build no array longer
// than the bytes could fill. A sprite the checks keep must be drawable: every
// index names a stored vertex, whole triangles, at most 65,535 vertices,
// finite pixels per unit above 0 and non-empty rectangles; drawing it walks
// its triangles. A kept sprite, written back and read again, comes back the
// same and is kept again.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Sprites/SpriteStoredForm.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

// What the tolerant reader links against beyond the fuzzers' runtime: no
// built-in renames, references kept as their numbers, console output dropped.
void RegisterBuiltinAllowNameConversions() {}
int InstanceIDFromStoredReference(int32_t fileID, int64_t, TransferInstructionFlags)
{
    return fileID;
}
void ResolveImmediateReference(int, TransferInstructionFlags) {}
void printf_console(const char*, ...) {}
void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}
void operator delete(void* ptr, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(ptr, label);
}

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "SpriteReaderFuzzer: %s\n", what);
        abort();
    }
}

// A stored texture reference: file and path identifiers.
struct TextureReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
    bool operator==(const TextureReference& other) const { return fileID == other.fileID && pathID == other.pathID; }
};

// A vertex as version 1 data stored it, with its UV.
struct OldVertex
{
    Vector3f pos;
    Vector2f uv;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};

template<class Vertex>
struct RenderDataOf
{
    TextureReference texture;
    TextureReference alphaTexture;
    dynamic_array<Vertex> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;
    Vector4f uvTransform;
    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        SpriteStoredForm::TransferRenderData(*this, transfer);
    }
};

template<class Vertex>
struct StoredSpriteOf
{
    std::string name;
    Rectf rect;
    Vector2f offset;
    Vector4f border;
    float pixelsToUnits = 100.0f;
    uint32_t extrude = 0;
    RenderDataOf<Vertex> renderData;
    static const char* GetTypeString() { return "Sprite"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        SpriteStoredForm::TransferSpriteFields(transfer, rect, offset, border, pixelsToUnits, extrude, renderData);
    }
};
using RenderData = RenderDataOf<SpriteVertex>;
using StoredSprite = StoredSpriteOf<SpriteVertex>;
using OldStoredSprite = StoredSpriteOf<OldVertex>;

const char* BadGeometry(const StoredSprite& sprite)
{
    const RenderData& data = sprite.renderData;
    return SpriteStoredForm::FindBadGeometry(sprite.rect, sprite.pixelsToUnits, data.textureRect, data.vertices.size(), data.indices.data(),
                                             data.indices.size());
}

// Floats compared by their bytes: a stored NaN must come back as stored.
template<class T>
bool SameBytes(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameSprite(const StoredSprite& a, const StoredSprite& b)
{
    const RenderData &x = a.renderData, &y = b.renderData;
    if (a.name != b.name || !SameBytes(a.rect, b.rect) || !SameBytes(a.offset, b.offset) || !SameBytes(a.border, b.border) ||
        !SameBytes(a.pixelsToUnits, b.pixelsToUnits) || a.extrude != b.extrude || !(x.texture == y.texture) || !(x.alphaTexture == y.alphaTexture) ||
        !SameBytes(x.textureRect, y.textureRect) || !SameBytes(x.textureRectOffset, y.textureRectOffset) || x.settingsRaw != y.settingsRaw ||
        !SameBytes(x.uvTransform, y.uvTransform) || x.vertices.size() != y.vertices.size() || x.indices.size() != y.indices.size())
        return false;
    for (size_t i = 0; i < x.vertices.size(); ++i)
        if (!SameBytes(x.vertices[i].position, y.vertices[i].position))
            return false;
    return x.indices.size() == 0 || memcmp(x.indices.data(), y.indices.data(), x.indices.size() * sizeof(uint16_t)) == 0;
}

// What drawing a kept sprite does with its mesh: every triangle's corners
// read from the vertex array.
void Draw(const StoredSprite& sprite)
{
    const RenderData& data = sprite.renderData;
    Check(data.vertices.size() <= SpriteStoredForm::kMaxVertices, "a kept sprite has more vertices than 16-bit indices reach");
    Check(data.indices.size() % 3 == 0, "a kept sprite has a partial triangle");
    Check(sprite.pixelsToUnits > 0.0f && std::isfinite(sprite.pixelsToUnits), "a kept sprite has pixels per unit not above 0");
    Check(sprite.rect.width > 0.0f && sprite.rect.height > 0.0f && data.textureRect.width > 0.0f && data.textureRect.height > 0.0f,
          "a kept sprite has an empty rectangle");
    float sum = 0.0f;
    for (size_t i = 0; i < data.indices.size(); ++i)
    {
        const uint16_t index = data.indices[i];
        Check(index < data.vertices.size(), "a kept sprite has an index past its vertices");
        sum += data.vertices.data()[index].position.x;
    }
    volatile float sink = sum;
    (void)sink;
}

template<bool kSwap>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    FuzzResetLoggedErrors();
    StoredSprite sprite;
    const ReadResult result = ReadFromBytes<kSwap>(input, sprite);
    if (!result.outOfBounds)
        Check(result.endPosition <= input.size(), "a read ended past the data without being out of bounds");
    Check(sprite.renderData.vertices.size() <= input.size() && sprite.renderData.indices.size() <= input.size(),
          "an array longer than the bytes could fill");
    if (result.outOfBounds || BadGeometry(sprite) != nullptr)
        return;
    Draw(sprite);
    const std::vector<uint8_t> written = WriteToBytes<kSwap>(sprite);
    StoredSprite again;
    const ReadResult reread = ReadFromBytes<kSwap>(written, again);
    Check(!reread.outOfBounds && reread.endPosition == written.size(), "a kept sprite does not read back whole");
    Check(SameSprite(sprite, again), "a kept sprite reads back different");
    Check(BadGeometry(again) == nullptr, "a kept sprite is refused once written back");
}

// The tree a sprite's transfer describes; the older one, whose vertices
// carry their UV.
template<class Sprite>
TypeTree& StoredTree()
{
    static TypeTree* s_Tree = nullptr;
    if (s_Tree == nullptr)
    {
        s_Tree = new TypeTree(kMemTempAlloc);
        Sprite shape;
        ProxyTransfer proxy(*s_Tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
        proxy.BeginTransfer("Base", "Sprite", nullptr, kNoTransferFlags);
        shape.Transfer(proxy);
        proxy.EndTransfer();
    }
    return *s_Tree;
}

// Reads the bytes into a Sprite over the tree of a Tree; false when a read
// left the bytes (which must then have been logged as an error).
template<class Tree, class Sprite>
bool ReadTolerantly(const std::vector<uint8_t>& input, bool swap, Sprite& sprite)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign_external(const_cast<uint8_t*>(input.data()), const_cast<uint8_t*>(input.data()) + input.size());
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(StoredTree<Tree>().Root(), 0, input.size(), swap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc)
        .InitRead(cacher, 0, input.size());
    const int errorsBefore = FuzzLoggedErrorCount();
    reader.BeginTransfer("Base", "Sprite", nullptr, false);
    sprite.Transfer(reader);
    reader.EndTransfer();
    const bool stayed = !reader.GetCachedReader().IsOutOfBounds();
    Check(stayed || FuzzLoggedErrorCount() > errorsBefore, "a tolerant read left the bytes without an error");
    Check(sprite.renderData.vertices.size() <= input.size() && sprite.renderData.indices.size() <= input.size(),
          "a tolerant read built an array longer than the bytes could fill");
    return stayed;
}

template<bool kSwap>
void ReadArbitraryBytesTolerantly(const std::vector<uint8_t>& input)
{
    FuzzResetLoggedErrors();
    StoredSprite streamed;
    const ReadResult result = ReadFromBytes<kSwap>(input, streamed);
    StoredSprite sprite;
    if (ReadTolerantly<StoredSprite>(input, kSwap, sprite))
    {
        if (!result.outOfBounds)
            Check(SameSprite(sprite, streamed), "the tolerant reader reads otherwise than the streamed one over the sprite's own tree");
        if (BadGeometry(sprite) == nullptr)
            Draw(sprite);
    }

    // Version 1 vertices: the position read as that layout stores it, the
    // UV passed over; the rest of the sprite as the older shape reads it.
    StoredSprite converted;
    OldStoredSprite old;
    const bool convertedStayed = ReadTolerantly<OldStoredSprite>(input, kSwap, converted);
    const bool oldStayed = ReadTolerantly<OldStoredSprite>(input, kSwap, old);
    if (!convertedStayed || !oldStayed)
        return;
    const RenderData& a = converted.renderData;
    Check(a.vertices.size() == old.renderData.vertices.size() && a.indices.size() == old.renderData.indices.size(),
          "a version 1 sprite's arrays read otherwise than that layout gives");
    for (size_t i = 0; i < a.vertices.size(); ++i)
        Check(SameBytes(a.vertices[i].position, old.renderData.vertices[i].pos), "a version 1 vertex's position reads otherwise");
    Check(a.indices.size() == 0 || memcmp(a.indices.data(), old.renderData.indices.data(), a.indices.size() * sizeof(uint16_t)) == 0,
          "a version 1 sprite's indices read otherwise");
    Check(converted.name == old.name && SameBytes(converted.rect, old.rect) && SameBytes(converted.pixelsToUnits, old.pixelsToUnits) &&
              SameBytes(a.textureRect, old.renderData.textureRect) && SameBytes(a.uvTransform, old.renderData.uvTransform),
          "a version 1 sprite's fields read otherwise");
    if (BadGeometry(converted) == nullptr)
        Draw(converted);
}

// A 64 x 64 quad sprite at 100 pixels per unit, its pivot in the middle.
StoredSprite MakeSeed()
{
    StoredSprite seed;
    seed.name = "Seed";
    seed.rect = Rectf(0, 0, 64, 64);
    seed.renderData.textureRect = seed.rect;
    seed.renderData.texture.pathID = 7;
    const float corners[4][2] = {{-0.32f, 0.32f}, {0.32f, 0.32f}, {-0.32f, -0.32f}, {0.32f, -0.32f}};
    for (const auto& corner : corners)
        seed.renderData.vertices.push_back(SpriteVertex{Vector3f(corner[0], corner[1], 0.0f), Vector2f(0, 0)});
    for (uint16_t index : {0, 1, 3, 0, 3, 2})
        seed.renderData.indices.push_back(index);
    return seed;
}

template<bool kSwap>
void WriteSeed(const char* folder, const char* name)
{
    StoredSprite seed = MakeSeed();
    Check(BadGeometry(seed) == nullptr, "the seed is refused");
    const std::vector<uint8_t> bytes = WriteToBytes<kSwap>(seed);
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
// The seed as version 1 data stored it, each vertex with a UV.
template<bool kSwap>
void WriteOldSeed(const char* folder, const char* name)
{
    const StoredSprite seed = MakeSeed();
    OldStoredSprite old;
    old.name = seed.name;
    old.rect = seed.rect;
    old.renderData.textureRect = seed.renderData.textureRect;
    old.renderData.texture = seed.renderData.texture;
    for (const SpriteVertex& vertex : seed.renderData.vertices)
        old.renderData.vertices.push_back(OldVertex{vertex.position, Vector2f(0.5f, 0.5f)});
    for (uint16_t index : seed.renderData.indices)
        old.renderData.indices.push_back(index);
    const std::vector<uint8_t> bytes = WriteToBytes<kSwap>(old);
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
}  // namespace

// With VEZOD_FUZZ_SEED_DIR set, writes the seed in both byte orders there,
// and as version 1 data, so that the corpus starts from sprites the checks
// keep.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeStdConverters();
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeed<false>(folder, "seed-native");
        WriteSeed<true>(folder, "seed-swapped");
        WriteOldSeed<false>(folder, "seed-version-1");
        WriteOldSeed<true>(folder, "seed-version-1-swapped");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    ReadArbitraryBytes<false>(input);
    ReadArbitraryBytes<true>(input);
    ReadArbitraryBytesTolerantly<false>(input);
    ReadArbitraryBytesTolerantly<true>(input);
    return 0;
}
