// The precomputed realtime-GI data of a scene: a folder of small files beside
// the scene, one per piece of data, each named after the Hash128 it was baked
// under (folder/<first two digits>/<32 digits>.<kind>[.<solver>]). The
// radiosity normal texture ("rnt") and the chart mask ("ecm") are formats of
// the engine's own; the other kinds are the kit's.
#pragma once

#include <cstdint>
#include <string>

#include "External/Enlighten/EnlightenData.h"
#include "Runtime/Core/Misc/Hash128.h"

class FileAccessor;

// Width, height and the texels (RGBA32, rows packed), in one 16-byte aligned
// block with the texels from byte 16.
struct RadiosityNormalTexture
{
    int32_t width;
    int32_t height;
    uint8_t* texels;
};
static_assert(sizeof(RadiosityNormalTexture) == 16, "the normal texture record fills the 16 bytes before its texels");

// One 32-bit chart value per texel of the albedo image.
struct ChartMask
{
    int32_t* values;
    int32_t width;
    int32_t height;

    static ChartMask* Create(int width, int height);
    void Release();
    bool Load(Geo::IGeoStream& stream);
    bool Save(Geo::IGeoStream& stream) const;
};

// Solver extensions by solver type.
const char* GetEnlightenPlatformPostfix(int solverType);
const char* GetCurrentPlatformExtension(int solverType);
int GetSolverTypeForBuildTarget(int buildTarget);

std::string GetRelativeHashFilePath(const Hash128& hash, const std::string& extension);
// The folder a piece is looked for in when the scene's GI data folder lies in
// an asset bundle and the piece is not there: two levels up, then "Lightmaps".
// Empty for folders outside bundles.
std::string GetGIFallbackFolder(const std::string& folder);
bool OpenFileForReading(FileAccessor& file, const std::string& folder, const std::string& relativePath, bool silent);

RadiosityNormalTexture* ReadRadiosityNormalTexture(Geo::IGeoStream& stream);
bool WriteRadiosityNormalTexture(const RadiosityNormalTexture& texture, Geo::IGeoStream& stream);
void DeleteRadiosityNormalTexture(RadiosityNormalTexture* texture);
// A zeroed texture of the given size; null for negative or oversized sizes.
RadiosityNormalTexture* CreateRadiosityNormalTexture(int width, int height);

bool MoveFile(const std::string& source, const std::string& target);
Hash128 CreateHashVariant(const std::string& name, const Hash128& hash);

// The kind of each piece type: its extension and whether the solver's
// extension follows it.
template<class T>
struct GIDataKind;
#define GI_DATA_KIND(Type, Extension, Solver)                            \
    template<>                                                           \
    struct GIDataKind<Type>                                              \
    {                                                                    \
        static const char* extension() { return Extension; }             \
        static constexpr bool kHasSolverExtension = Solver;              \
    }
GI_DATA_KIND(Enlighten::InputWorkspace, "iws", true);
GI_DATA_KIND(Enlighten::PrecomputedVisibilityData, "vis", false);
GI_DATA_KIND(Enlighten::RadSystemCore, "rsc", true);
GI_DATA_KIND(Enlighten::TextureAlbedoWorkspaceMaterialData, "taw", false);
GI_DATA_KIND(RadiosityNormalTexture, "rnt", false);
GI_DATA_KIND(ChartMask, "ecm", false);
GI_DATA_KIND(Enlighten::RadProbeSetCore, "rpc", true);
GI_DATA_KIND(Enlighten::RadCubeMapCore, "rcc", true);
#undef GI_DATA_KIND

// The solver extension recorded in loaded data (null data: the reference one).
template<class T>
const char* GetPlatformSpecificExtension(const T* data)
{
    return GetEnlightenPlatformPostfix(data ? Enlighten::GetSolverType(data->header) : 0);
}

template<class T>
T* LoadStream(Geo::IGeoStream& stream);

// The file name of a piece below the GI data folder.
template<class T>
std::string GetHashedDataPath(const Hash128& hash, int solverType)
{
    std::string extension = GIDataKind<T>::extension();
    if (GIDataKind<T>::kHasSolverExtension)
        extension += std::string(".") + GetCurrentPlatformExtension(solverType);
    return GetRelativeHashFilePath(hash, extension);
}

// Reads one piece: 1 when read, 0 when the file opened but its data could not
// be read, -1 when it could not be opened. Failures are logged unless silent.
int ReadHashedDataImpl(void** result, void* (*load)(Geo::IGeoStream&), const std::string& folder, const std::string& relative, bool silent);

// Reads one piece into out. A file that cannot be opened leaves out alone; one
// whose data cannot be read gives null. Both return false, silent or not.
template<class T>
bool ReadHashedData(T** out, const std::string& folder, const Hash128& hash, int solverType, bool silent)
{
    void* result = nullptr;
    void* (*load)(Geo::IGeoStream&) = [](Geo::IGeoStream& s) -> void* { return LoadStream<T>(s); };
    int read = ReadHashedDataImpl(&result, load, folder, GetHashedDataPath<T>(hash, solverType), silent);
    if (read < 0)
        return false;
    *out = static_cast<T*>(result);
    return read > 0;
}

// Releases a piece of any kind read by ReadHashedData.
void ReleasePiece(Enlighten::InputWorkspace* p);
void ReleasePiece(Enlighten::PrecomputedVisibilityData* p);
void ReleasePiece(Enlighten::RadSystemCore* p);
void ReleasePiece(Enlighten::TextureAlbedoWorkspaceMaterialData* p);
void ReleasePiece(RadiosityNormalTexture* p);
void ReleasePiece(ChartMask* p);
void ReleasePiece(Enlighten::RadProbeSetCore* p);
void ReleasePiece(Enlighten::RadCubeMapCore* p);
