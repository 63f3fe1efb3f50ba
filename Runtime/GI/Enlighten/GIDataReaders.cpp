// The readers of the GI data pieces over the kit's stream interface: what the
// file reader calls once a piece's file is open. Every size read from a file is
// checked against the bytes the stream holds and against 2^31 before anything
// is allocated.
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

namespace
{
// No piece may claim more bytes than this, whatever the stream holds.
constexpr uint64_t kMaxPieceBytes = uint64_t(1) << 31;

// The stream returns the number of elements read, so a short read shows up as a count other than
// 1.
bool ReadInt(Geo::IGeoStream& s, int32_t& v) { return s.Read(&v, 4, 1) == 1; }

// Whether width x height elements of 4 bytes are a size the stream can back.
bool SizeFits(Geo::IGeoStream& s, int32_t width, int32_t height, uint64_t extra)
{
    // Negative sides must go first: cast to unsigned they would become huge values.
    if (width < 0 || height < 0)
        return false;
    // Cannot overflow: two sides of at most 2^31 - 1 times 4 stay below 2^64, with room for the
    // small extra.
    uint64_t bytes = uint64_t(width) * uint64_t(height) * 4u;
    // The extra is memory the caller allocates besides the texels, such as the 16-byte record. It
    // counts towards the limit but not towards the bytes expected in the stream.
    if (bytes + extra >= kMaxPieceBytes)
        return false;
    uint64_t length = s.GetLength(), position = s.GetPosition();
    // The position is compared first, since the unsigned subtraction would wrap if it lay past the
    // end.
    return position <= length && bytes <= length - position;
}
}  // namespace

// Types without a case, such as 2 and 4, give "nil", so a file name can be built for any number.
const char* GetEnlightenPlatformPostfix(int solverType)
{
    switch (solverType)
    {
        case 0: return "ref";
        case 1: return "sse";
        case 3: return "ps3";
        case 5: return "neo";
        default: return "nil";
    }
}

// The writers pass -1, so their solver-specific files end in "sse", the same as for type 1.
const char* GetCurrentPlatformExtension(int solverType) { return solverType == -1 ? "sse" : GetEnlightenPlatformPostfix(solverType); }

// Maps build targets onto three solver types, 5, 1 and 0, whose extensions are "neo", "sse" and
// "ref". A target not listed gets the reference type.
int GetSolverTypeForBuildTarget(int target)
{
    switch (target)
    {
        case 9: case 13: case 30: case 32: return 5;
        case 2: case 4: case 5: case 6: case 7: case 14: case 17: case 19: case 21: case 24: case 25: case 27: case 31: case 33: return 1;
        default: return 0;
    }
}

RadiosityNormalTexture* CreateRadiosityNormalTexture(int width, int height)
{
    // Repeats the size limit for callers whose size does not come from a stream. 32768 x 16384
    // texels are exactly 2^31 bytes and are refused.
    if (width < 0 || height < 0 || uint64_t(width) * uint64_t(height) * 4u + 16u >= kMaxPieceBytes)
        return nullptr;
    size_t bytes = size_t(width) * size_t(height) * 4u;
    void* block = Geo::AlignedMalloc(bytes + 16, 16, "RadiosityNormalTexture");
    if (!block)
        return nullptr;
    memset(block, 0, bytes + 16);
    auto* texture = static_cast<RadiosityNormalTexture*>(block);
    texture->width = width;
    texture->height = height;
    // The texels point into the same block as the record, so freeing the record frees both, and
    // the texels must never be freed alone.
    texture->texels = static_cast<uint8_t*>(block) + 16;
    return texture;
}

// The stream holds the width, the height and then the texels. The record's pointer is not stored;
// creation sets it.
RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& s)
{
    int32_t width = 0, height = 0;
    if (!ReadInt(s, width) || !ReadInt(s, height) || !SizeFits(s, width, height, 16))
        return nullptr;
    RadiosityNormalTexture* texture = CreateRadiosityNormalTexture(width, height);
    if (!texture)
        return nullptr;
    // Fits in 32 bits, because the size check has kept the texel count below 2^29.
    uint32_t count = uint32_t(width) * uint32_t(height);
    // A texture with a zero side is valid and has nothing to read. A short read discards the whole
    // texture, so the caller gets no half-filled one.
    if (count != 0 && s.Read(texture->texels, 4, count) != count)
    {
        DeleteRadiosityNormalTexture(texture);
        return nullptr;
    }
    return texture;
}

bool WriteRadiosityNormalTexture(const RadiosityNormalTexture& t, Geo::IGeoStream& s)
{
    uint32_t count = uint32_t(t.width) * uint32_t(t.height);
    return s.Write(&t.width, 4, 1) == 1 && s.Write(&t.height, 4, 1) == 1 && (count == 0 || s.Write(t.texels, 4, count) == count);
}

// Must stay paired with the Geo allocator used at creation; the chart mask uses the engine's
// allocator instead.
void DeleteRadiosityNormalTexture(RadiosityNormalTexture* texture) { Geo::AlignedFree(texture); }

// The values stay null for an empty or oversized mask and when their allocation fails, so a caller
// that asked for texels has to test them. They are not cleared and must be filled before use.
ChartMask* ChartMask::Create(int width, int height)
{
    auto* mask = static_cast<ChartMask*>(VEZOD_MALLOC_ALIGNED(kMemGI, sizeof(ChartMask), 16));
    if (!mask)
        return nullptr;
    mask->values = nullptr;
    mask->width = width;
    mask->height = height;
    if (width > 0 && height > 0 && int64_t(width) * height * 4 < int64_t(kMaxPieceBytes))
        mask->values = static_cast<int32_t*>(VEZOD_MALLOC_ALIGNED(kMemGI, size_t(width) * height * 4, 16));
    return mask;
}

// Frees the mask itself too: it must come from Create, and the pointer is dead afterwards.
void ChartMask::Release()
{
    if (values)
        VEZOD_FREE(kMemGI, values);
    VEZOD_FREE(kMemGI, this);
}

bool ChartMask::Load(Geo::IGeoStream& s)
{
    int32_t w = 0, h = 0;
    if (!ReadInt(s, w) || !ReadInt(s, h))
        return false;
    // A mask with no texels is empty, and valid; a negative side is not.
    if (w < 0 || h < 0)
        return false;
    if (int64_t(w) * h == 0)
    {
        width = w;
        height = h;
        return true;
    }
    // Checked before the old values are freed, so a size the stream cannot back leaves the mask as
    // it was.
    if (!SizeFits(s, w, h, 0))
        return false;
    if (values)
        VEZOD_FREE(kMemGI, values);
    values = nullptr;
    width = w;
    height = h;
    uint32_t count = uint32_t(w) * uint32_t(h);
    values = static_cast<int32_t*>(VEZOD_MALLOC_ALIGNED(kMemGI, size_t(count) * 4, 16));
    // A short read returns false with the new size already set; the loader then releases the mask.
    return s.Read(values, 4, count) == count;
}

// A mask with a side of zero or less is written as its two sizes alone.
bool ChartMask::Save(Geo::IGeoStream& s) const
{
    uint32_t count = width > 0 && height > 0 ? uint32_t(width) * uint32_t(height) : 0;
    return s.Write(&width, 4, 1) == 1 && s.Write(&height, 4, 1) == 1 && (count == 0 || s.Write(values, 4, count) == count);
}

// These specialisations are what ReadHashedData selects by piece type. Each returns null when its
// piece cannot be read, which becomes the result 0 there.
template<>
Enlighten::InputWorkspace* LoadStream<Enlighten::InputWorkspace>(Geo::IGeoStream& s) { return Enlighten::ReadInputWorkspace(s, 4); }
template<>
Enlighten::RadSystemCore* LoadStream<Enlighten::RadSystemCore>(Geo::IGeoStream& s) { return Enlighten::ReadRadSystemCore(s, 0); }
template<>
Enlighten::TextureAlbedoWorkspaceMaterialData* LoadStream<Enlighten::TextureAlbedoWorkspaceMaterialData>(Geo::IGeoStream& s)
{
    return Enlighten::ReadTextureAlbedoWorkspaceMaterialData(s, 1);
}
template<>
Enlighten::RadProbeSetCore* LoadStream<Enlighten::RadProbeSetCore>(Geo::IGeoStream& s) { return Enlighten::ReadRadProbeSetCore(s, 0xFFFFFFFFu); }
template<>
Enlighten::RadCubeMapCore* LoadStream<Enlighten::RadCubeMapCore>(Geo::IGeoStream& s) { return Enlighten::ReadRadCubeMapCore(s, 1); }
template<>
RadiosityNormalTexture* LoadStream<RadiosityNormalTexture>(Geo::IGeoStream& s) { return ReadRadiosityNormalTexture(s); }
template<>
ChartMask* LoadStream<ChartMask>(Geo::IGeoStream& s)
{
    // Starts from an empty mask, because Load sets the size and allocates the values itself.
    ChartMask* mask = ChartMask::Create(0, 0);
    if (mask && !mask->Load(s))
    {
        mask->Release();
        mask = nullptr;
    }
    return mask;
}
template<>
Enlighten::PrecomputedVisibilityData* LoadStream<Enlighten::PrecomputedVisibilityData>(Geo::IGeoStream& s)
{
    // This piece is stored as its byte length followed by the whole record, which is read in one
    // go.
    uint32_t length = 0;
    if (s.Read(&length, 4, 1) != 1 || length >= kMaxPieceBytes)
        return nullptr;
    uint64_t total = s.GetLength(), position = s.GetPosition();
    // The length must fit in what is left of the stream and cover at least the record's fixed
    // part, so that those fields exist before anything looks at them.
    if (position > total || length > total - position || length < Enlighten::kVisibilityFixedBytes)
        return nullptr;
    auto* block = static_cast<Enlighten::PrecomputedVisibilityData*>(Geo::AlignedMalloc(length, 16, "PrecomputedVisibilityData"));
    if (!block)
        return nullptr;
    // The byte order is converted in place, over the full length, once the bytes are in; a failed
    // conversion discards the block like a failed read.
    if (s.Read(block, length, 1) != 1 || !s.IsOk() || !Enlighten::ConvertEndian(0, block, length))
    {
        Geo::AlignedFree(block);
        return nullptr;
    }
    return block;
}

// Each overload frees with the counterpart of what its loader allocated with, so a new piece type
// needs a matching pair.
void ReleasePiece(Enlighten::InputWorkspace* p) { Enlighten::DeleteInputWorkspace(p); }
void ReleasePiece(Enlighten::PrecomputedVisibilityData* p) { Geo::AlignedFree(p); }
void ReleasePiece(Enlighten::RadSystemCore* p) { Enlighten::DeleteRadSystemCore(p); }
void ReleasePiece(Enlighten::TextureAlbedoWorkspaceMaterialData* p) { Enlighten::DeleteTextureAlbedoWorkspaceMaterialData(p); }
void ReleasePiece(RadiosityNormalTexture* p) { DeleteRadiosityNormalTexture(p); }
void ReleasePiece(ChartMask* p)
{
    // Release touches members, so null is filtered out here.
    if (p)
        p->Release();
}
void ReleasePiece(Enlighten::RadProbeSetCore* p) { Enlighten::DeleteRadProbeSetCore(p); }
void ReleasePiece(Enlighten::RadCubeMapCore* p) { Enlighten::DeleteRadCubeMapCore(p); }
