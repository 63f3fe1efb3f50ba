/*
 * Reads, checks and writes the precomputed lighting pieces. Each stream reader fills a new object
 * held by a unique_ptr, reading the header, counts and arrays in stored order, and releases it to
 * the caller only after its checks pass, so an early return frees whatever was built. The matching
 * writer emits the same fields in the same order, and the two must change together. Visibility
 * differs: it is one flat block that is created, checked in place and written whole.
 */
#include "External/Enlighten/EnlightenData.h"

#include <cstring>
#include <memory>

namespace Enlighten
{
namespace
{
// Arrays are read in slices, so a count that the stream cannot back fails
// after at most one slice instead of allocating what the header claims.
constexpr uint32_t kSliceElements = 4096;
// The largest element count any array may claim; products stay below 2^31 bytes.
constexpr int64_t kMaxElements = (int64_t(1) << 31) / 64;

// Read's result is compared with the number of elements asked for, here one element of size bytes.
bool ReadRaw(Geo::IGeoStream& s, void* out, uint32_t size) { return s.Read(out, size, 1) == 1 && s.IsOk(); }

// The four bytes are taken as they lie in the stream, so this matches the little-endian format
// only on a little-endian host.
bool ReadInt(Geo::IGeoStream& s, int32_t& v) { return ReadRaw(s, &v, 4); }

// Elements are read as raw memory, so T must be trivially copyable and its layout is part of the
// file format. A count of 0 succeeds without touching the stream.
template<class T>
bool ReadArray(Geo::IGeoStream& s, std::vector<T>& out, int64_t count)
{
    // The count is 64-bit so that callers can pass a product of two sides, or a count plus one,
    // without it wrapping first.
    if (count < 0 || count > kMaxElements)
        return false;
    out.clear();
    while (int64_t(out.size()) < count)
    {
        // A count of 10000 is read as 4096, 4096 and 1808 elements.
        size_t n = size_t(std::min<int64_t>(kSliceElements, count - int64_t(out.size())));
        size_t at = out.size();
        out.resize(at + n);
        if (s.Read(out.data() + at, sizeof(T), uint32_t(n)) != n || !s.IsOk())
            return false;
    }
    return true;
}

template<class T>
bool WriteArray(Geo::IGeoStream& s, const std::vector<T>& v)
{
    // An empty array counts as written and makes no call to the stream.
    return v.empty() || s.Write(v.data(), sizeof(T), uint32_t(v.size())) == v.size();
}

bool ReadHeader(Geo::IGeoStream& s, uint32_t magic, DataHeader& header)
{
    // The version must match exactly, so data stored under version 1 is refused. The solver type
    // and GUID are passed on unchecked.
    return ReadRaw(s, &header, sizeof(header)) && header.magic == magic && header.version == kDataVersion;
}

bool WriteHeader(Geo::IGeoStream& s, uint32_t magic, const DataHeader& source)
{
    // Works on a copy: the stream gets the right magic and version whatever the source holds, and
    // the caller's object stays as it was.
    DataHeader h = source;
    h.magic = magic;
    h.version = kDataVersion;
    return s.Write(&h, sizeof(h), 1) == 1;
}

bool WriteInt(Geo::IGeoStream& s, int32_t v) { return s.Write(&v, 4, 1) == 1; }

bool InRange(int32_t v, int32_t count) { return v >= 0 && v < count; }
// One mask test instead of three compares: a float is finite unless all its exponent bits are set.
inline bool Finite(float v)
{
    uint32_t bits;
    // Copying the bits avoids reading a float through an integer pointer, which the aliasing rules
    // forbid. 1.0f is 0x3f800000 and passes; infinity is 0x7f800000 and fails, as does any NaN.
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) != 0x7f800000u;
}
}  // namespace

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& s, uint32_t)
{
    std::unique_ptr<InputWorkspace> d(new InputWorkspace());
    int32_t numPoints = 0;
    if (!ReadHeader(s, kMagicInputWorkspace, d->header) || !ReadInt(s, d->numClusters) || !ReadInt(s, numPoints))
        return nullptr;
    if (d->numClusters < 0 || !ReadArray(s, d->points, numPoints))
        return nullptr;
    for (const InputPoint& p : d->points)
    {
        // With numClusters 0 no index is in range, so only a workspace without points can then be
        // read.
        if (!InRange(p.cluster, d->numClusters))
            return nullptr;
        for (int k = 0; k < 3; ++k)
            if (!Finite(p.position[k]) || !Finite(p.normal[k]))
                return nullptr;
    }
    return d.release();
}

bool WriteInputWorkspace(const InputWorkspace& d, Geo::IGeoStream& s)
{
    return WriteHeader(s, kMagicInputWorkspace, d.header) && WriteInt(s, d.numClusters) && WriteInt(s, int32_t(d.points.size())) &&
           WriteArray(s, d.points) && s.IsOk();
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& s, uint32_t)
{
    std::unique_ptr<RadSystemCore> d(new RadSystemCore());
    int32_t numFormFactors = 0;
    if (!ReadHeader(s, kMagicRadSystemCore, d->header) || !ReadInt(s, d->outputWidth) || !ReadInt(s, d->outputHeight) ||
        !ReadInt(s, d->albedoWidth) || !ReadInt(s, d->albedoHeight) || !ReadInt(s, d->numClusters) || !ReadInt(s, numFormFactors))
        return nullptr;
    if (d->outputWidth < 0 || d->outputHeight < 0 || d->albedoWidth < 0 || d->albedoHeight < 0 || d->numClusters < 0)
        return nullptr;
    // Widened before multiplying: 65536 x 65536 would not fit in 32 bits. ReadArray later applies
    // the upper limit to this product.
    int64_t texels = int64_t(d->outputWidth) * d->outputHeight;
    // The core stores no array of albedo size, so ReadArray never sees this product and it needs
    // its own limit.
    if (int64_t(d->albedoWidth) * d->albedoHeight > kMaxElements)
        return nullptr;
    if (!ReadArray(s, d->rowStart, int64_t(d->numClusters) + 1) || !ReadArray(s, d->formFactors, numFormFactors) ||
        !ReadArray(s, d->texelCluster, texels))
        return nullptr;
    // Rows must be ascending and cover the form factors exactly, or the solver
    // would walk past them.
    if (d->rowStart[0] != 0 || d->rowStart[d->numClusters] != numFormFactors)
        return nullptr;
    // With 3 clusters and 5 form factors, rowStart {0, 2, 2, 5} gives cluster 0 entries 0 and 1,
    // cluster 1 none and cluster 2 entries 2 to 4. Ascending order between the fixed ends also
    // keeps every middle entry within the array.
    for (int32_t i = 0; i < d->numClusters; ++i)
        if (d->rowStart[i] > d->rowStart[i + 1])
            return nullptr;
    for (const FormFactor& f : d->formFactors)
        if (!InRange(f.target, d->numClusters) || !Finite(f.value) || f.value < 0 || !Finite(f.direction[0]) || !Finite(f.direction[1]) ||
            !Finite(f.direction[2]))
            return nullptr;
    // -1 marks a texel that belongs to no cluster, so it is let through before the range test.
    for (int32_t c : d->texelCluster)
        if (c != -1 && !InRange(c, d->numClusters))
            return nullptr;
    return d.release();
}

bool WriteRadSystemCore(const RadSystemCore& d, Geo::IGeoStream& s)
{
    // The chain stops at the first failed write, so after false the stream may already hold part
    // of the piece.
    return WriteHeader(s, kMagicRadSystemCore, d.header) && WriteInt(s, d.outputWidth) && WriteInt(s, d.outputHeight) &&
           WriteInt(s, d.albedoWidth) && WriteInt(s, d.albedoHeight) && WriteInt(s, d.numClusters) &&
           WriteInt(s, int32_t(d.formFactors.size())) && WriteArray(s, d.rowStart) && WriteArray(s, d.formFactors) &&
           WriteArray(s, d.texelCluster) && s.IsOk();
}

TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(Geo::IGeoStream& s, uint32_t)
{
    std::unique_ptr<TextureAlbedoWorkspaceMaterialData> d(new TextureAlbedoWorkspaceMaterialData());
    if (!ReadHeader(s, kMagicAlbedoWorkspace, d->header) || !ReadInt(s, d->width) || !ReadInt(s, d->height))
        return nullptr;
    const int64_t texels = int64_t(d->width) * d->height;
    // The signs are tested apart from the product because two negative sides multiply to a
    // positive count: -4 x -4 would ask for 16 texels.
    if (d->width < 0 || d->height < 0 || !ReadArray(s, d->texelCluster, texels))
        return nullptr;
    // This piece stores no cluster count, so only the lower end can be tested; an index that
    // passes may still be too large for a given core.
    for (int32_t c : d->texelCluster)
        if (c < -1)
            return nullptr;
    int32_t numInstances = 0;
    if (!ReadInt(s, numInstances) || !ReadArray(s, d->instances, numInstances) || !ReadArray(s, d->texelInstance, texels))
        return nullptr;
    // With no instances, every texel must hold -1.
    for (int32_t i : d->texelInstance)
        if (i != -1 && !InRange(i, numInstances))
            return nullptr;
    return d.release();
}

bool WriteTextureAlbedoWorkspaceMaterialData(const TextureAlbedoWorkspaceMaterialData& d, Geo::IGeoStream& s)
{
    // A workspace made without instances stores every texel as covered by none.
    std::vector<int32_t> none;
    const std::vector<int32_t>* instances = &d.texelInstance;
    // The reader takes width x height entries for both texel arrays, so a texelInstance of any
    // other length than texelCluster is replaced as a whole.
    if (d.texelInstance.size() != d.texelCluster.size())
    {
        none.assign(d.texelCluster.size(), -1);
        instances = &none;
    }
    // Neither texel array's length is stored, so texelCluster must hold exactly width x height
    // entries or the reader will misplace all that follows.
    return WriteHeader(s, kMagicAlbedoWorkspace, d.header) && WriteInt(s, d.width) && WriteInt(s, d.height) && WriteArray(s, d.texelCluster) &&
           WriteInt(s, int32_t(d.instances.size())) && WriteArray(s, d.instances) && WriteArray(s, *instances) && s.IsOk();
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& s, uint32_t)
{
    std::unique_ptr<RadProbeSetCore> d(new RadProbeSetCore());
    int32_t numSystems = 0, numWeights = 0;
    if (!ReadHeader(s, kMagicProbeSetCore, d->header) || !ReadInt(s, d->numProbes) || !ReadInt(s, numSystems) || !ReadInt(s, numWeights))
        return nullptr;
    if (d->numProbes < 0 || !ReadArray(s, d->systems, numSystems) || !ReadArray(s, d->probeStart, int64_t(d->numProbes) + 1) ||
        !ReadArray(s, d->weights, numWeights))
        return nullptr;
    // probeStart works as rowStart does in the system core: probe i owns the weights from
    // probeStart[i] up to, but not including, probeStart[i + 1].
    if (d->probeStart[0] != 0 || d->probeStart[d->numProbes] != numWeights)
        return nullptr;
    for (int32_t i = 0; i < d->numProbes; ++i)
        if (d->probeStart[i] > d->probeStart[i + 1])
            return nullptr;
    // Systems are known here only by GUID, so w.cluster cannot be compared with its system's
    // cluster count; only negative values are refused.
    for (const ProbeWeight& w : d->weights)
        if (!InRange(w.system, numSystems) || w.cluster < 0 || !Finite(w.basis[0]) || !Finite(w.basis[1]) || !Finite(w.basis[2]) ||
            !Finite(w.basis[3]))
            return nullptr;
    return d.release();
}

bool WriteRadProbeSetCore(const RadProbeSetCore& d, Geo::IGeoStream& s)
{
    return WriteHeader(s, kMagicProbeSetCore, d.header) && WriteInt(s, d.numProbes) && WriteInt(s, int32_t(d.systems.size())) &&
           WriteInt(s, int32_t(d.weights.size())) && WriteArray(s, d.systems) && WriteArray(s, d.probeStart) && WriteArray(s, d.weights) &&
           s.IsOk();
}

RadCubeMapCore* ReadRadCubeMapCore(Geo::IGeoStream& s, uint32_t)
{
    std::unique_ptr<RadCubeMapCore> d(new RadCubeMapCore());
    if (!ReadHeader(s, kMagicCubeMapCore, d->header) || !ReadInt(s, d->environmentResolution) || !ReadInt(s, d->faceSize))
        return nullptr;
    // Both sizes must be positive, but only faceSize has an upper limit.
    if (d->environmentResolution <= 0 || d->faceSize <= 0 || d->faceSize > 4096)
        return nullptr;
    return d.release();
}

bool WriteRadCubeMapCore(const RadCubeMapCore& d, Geo::IGeoStream& s)
{
    return WriteHeader(s, kMagicCubeMapCore, d.header) && WriteInt(s, d.environmentResolution) && WriteInt(s, d.faceSize) && s.IsOk();
}

// Ten points take 40 + 60 = 100 bytes. The sum is 32-bit, so the point count has to be bounded
// before the call.
uint32_t GetVisibilityBlockSize(int32_t numPoints) { return kVisibilityFixedBytes + uint32_t(numPoints) * 6u; }

bool ConvertEndian(int, PrecomputedVisibilityData* d, uint32_t length)
{
    // Little-endian hosts keep the bytes as stored; what remains is checking
    // that the block is ours and that its point count matches its length.
    if (!d || length < kVisibilityFixedBytes)
        return false;
    if (d->header.magic != kMagicVisibility || d->header.version != kDataVersion || d->numPoints < 0)
        return false;
    // Summed in 64 bits, so a huge point count cannot wrap round to a length that happens to
    // match.
    return uint64_t(kVisibilityFixedBytes) + uint64_t(d->numPoints) * 6u == length;
}

PrecomputedVisibilityData* CreatePrecomputedVisibility(const Geo::GeoGuid& guid, int32_t numPoints)
{
    // The cap of 33554432 points keeps the block at 201326632 bytes at most, well within the
    // 32-bit size.
    if (numPoints < 0 || numPoints > kMaxElements)
        return nullptr;
    uint32_t size = GetVisibilityBlockSize(numPoints);
    // The block comes from Geo's allocator and not from new, so it must not be released with
    // delete.
    auto* d = static_cast<PrecomputedVisibilityData*>(Geo::AlignedMalloc(size, 16, "PrecomputedVisibilityData"));
    if (!d)
        return nullptr;
    // The block is later written byte for byte, so clearing it gives the reserved fields and the
    // solver type defined values.
    memset(d, 0, size);
    d->header.magic = kMagicVisibility;
    d->header.version = kDataVersion;
    d->header.guid = guid;
    d->numPoints = numPoints;
    memset(d->openness, 255, size_t(numPoints) * 6);
    return d;
}

bool WritePrecomputedVisibility(const PrecomputedVisibilityData& d, Geo::IGeoStream& s)
{
    uint32_t size = GetVisibilityBlockSize(d.numPoints);
    // The length does not count its own four bytes: ten points write the value 100 and then 100
    // bytes. The header goes out as it stands, without a fresh magic or version.
    return s.Write(&size, 4, 1) == 1 && s.Write(&d, size, 1) == 1 && s.IsOk();
}

// These five match the new in the readers, and a null pointer is allowed.
void DeleteInputWorkspace(InputWorkspace* d) { delete d; }
void DeleteRadSystemCore(RadSystemCore* d) { delete d; }
void DeleteTextureAlbedoWorkspaceMaterialData(TextureAlbedoWorkspaceMaterialData* d) { delete d; }
void DeleteRadProbeSetCore(RadProbeSetCore* d) { delete d; }
void DeleteRadCubeMapCore(RadCubeMapCore* d) { delete d; }

bool GetTextureAlbedoSize(const RadSystemCore* core, int& width, int& height)
{
    // A null core leaves width and height untouched.
    if (!core)
        return false;
    width = core->albedoWidth;
    height = core->albedoHeight;
    return true;
}

// -1 tells a missing workspace from one that has no points, which gives 0.
int GetNumberOfPointsInInputWorkspace(const InputWorkspace* w) { return w ? int(w->points.size()) : -1; }
}  // namespace Enlighten
