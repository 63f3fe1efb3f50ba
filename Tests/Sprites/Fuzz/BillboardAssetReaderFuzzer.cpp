// Reads arbitrary bytes as a stored BillboardAsset (its name, size, images
// with their rotated flags, cut-out vertices and indices, and material
// reference) through the streamed reader in both byte orders with the
// asset's own field transfer, then holds the result against the checks the
// batch manager makes before it draws an asset.
//
// Whatever the bytes, the read must stay inside them (the address sanitizer
// watches an allocation of exactly their size) and build no array longer
// than the bytes could fill. An asset the checks keep must be drawable:
// drawing it reads every index's vertex. A read asset, written back and read
// again, comes back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Sprites/BillboardStoredForm.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "BillboardAssetReaderFuzzer: %s\n", what);
        abort();
    }
}

struct MaterialReferenceStandIn
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return "PPtr<Material>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
};

struct StoredAsset
{
    std::string name;
    float width = 0, bottom = 0, height = 0;
    dynamic_array<Vector4f> imageTexCoords{kMemTempAlloc};
    dynamic_array<uint8_t> rotated{kMemTempAlloc};
    dynamic_array<Vector2f> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
    MaterialReferenceStandIn material;
    static const char* GetTypeString() { return "BillboardAsset"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        BillboardStoredForm::TransferFields(transfer, width, bottom, height, imageTexCoords, rotated, vertices, indices, material);
    }
};

template<class T>
bool SameArray(const dynamic_array<T>& a, const dynamic_array<T>& b)
{
    return a.size() == b.size() && (a.size() == 0 || memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool Same(const StoredAsset& a, const StoredAsset& b)
{
    return a.name == b.name && memcmp(&a.width, &b.width, 4) == 0 && memcmp(&a.bottom, &b.bottom, 4) == 0 && memcmp(&a.height, &b.height, 4) == 0 &&
           SameArray(a.imageTexCoords, b.imageTexCoords) && SameArray(a.rotated, b.rotated) && SameArray(a.vertices, b.vertices) &&
           SameArray(a.indices, b.indices) && a.material.fileID == b.material.fileID && a.material.pathID == b.material.pathID;
}

// The manager's checks: flags for every image, every index a stored vertex,
// at most 32 images in a batch.
bool Drawable(const StoredAsset& asset)
{
    if (asset.rotated.size() != asset.imageTexCoords.size() || asset.imageTexCoords.size() == 0 || asset.imageTexCoords.size() > 32)
        return false;
    for (size_t i = 0; i < asset.indices.size(); ++i)
        if (asset.indices[i] >= asset.vertices.size())
            return false;
    return true;
}

void Draw(const StoredAsset& asset)
{
    float sum = 0;
    for (size_t i = 0; i < asset.indices.size(); ++i)
        sum += asset.vertices.data()[asset.indices[i]].x;
    for (size_t i = 0; i < asset.imageTexCoords.size(); ++i)
        sum += asset.rotated[i] != 0 ? -asset.imageTexCoords[i].z : asset.imageTexCoords[i].z;
    volatile float sink = sum;
    (void)sink;
}

template<bool kSwap>
void ReadArbitraryBytes(const std::vector<uint8_t>& input)
{
    FuzzResetLoggedErrors();
    StoredAsset asset;
    const ReadResult result = ReadFromBytes<kSwap>(input, asset);
    if (!result.outOfBounds)
        Check(result.endPosition <= input.size(), "a read ended past the data without being out of bounds");
    Check(asset.imageTexCoords.size() <= input.size() && asset.rotated.size() <= input.size() && asset.vertices.size() <= input.size() &&
              asset.indices.size() <= input.size(),
          "an array longer than the bytes could fill");
    if (result.outOfBounds)
        return;
    if (Drawable(asset))
        Draw(asset);
    const std::vector<uint8_t> written = WriteToBytes<kSwap>(asset);
    StoredAsset again;
    const ReadResult reread = ReadFromBytes<kSwap>(written, again);
    Check(!reread.outOfBounds && reread.endPosition == written.size(), "a stored asset does not read back whole");
    Check(Same(asset, again), "a stored asset reads back different");
}

template<bool kSwap>
void WriteSeed(const char* folder, const char* name)
{
    StoredAsset seed;
    seed.name = "Seed";
    seed.width = 2;
    seed.height = 3;
    for (int i = 0; i < 3; ++i)
    {
        seed.imageTexCoords.push_back(Vector4f(0.25f * i, 0, 0.25f, 1));
        seed.rotated.push_back(i == 1);
    }
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        seed.vertices.push_back(v);
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        seed.indices.push_back(i);
    seed.material.pathID = 5;
    const std::vector<uint8_t> bytes = WriteToBytes<kSwap>(seed);
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        WriteSeed<false>(folder, "seed-native");
        WriteSeed<true>(folder, "seed-swapped");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    ReadArbitraryBytes<false>(input);
    ReadArbitraryBytes<true>(input);
    return 0;
}
