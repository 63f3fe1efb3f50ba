// The precomputed data of our realtime-GI kit and its readers and writers.
//
// A system is a set of clusters (patches). Its radiosity core holds the form
// factors between the clusters, the direction of each form factor and the
// cluster each output texel belongs to; its input workspace holds the sample
// points (position, normal, cluster) that lights are evaluated at; its
// visibility data holds, per point, how much of each of the six axis
// directions is open (directional lights and the environment use it); its
// albedo workspace maps albedo texels to clusters. A probe set holds, per
// probe, weights of clusters' exitance for the four SH L1 basis functions.
//
// Every piece is stored little-endian as a header (magic, version, solver type,
// the object's GUID) followed by its arrays; every count is checked against the
// bytes left before anything is allocated, so a hostile file cannot make a
// reader allocate or read past what it holds.
#pragma once

#include <cstdint>
#include <vector>

#include "External/Enlighten/Geo.h"

namespace Enlighten
{
enum eSolverType
{
    SOLVER_REFERENCE = 0,
    SOLVER_SSE = 1,
};

enum : uint32_t
{
    // 2: the albedo workspace names the instance of every texel.
    kDataVersion = 2,
    kMagicRadSystemCore = 0x43535245u,       // "ERSC"
    kMagicInputWorkspace = 0x53574945u,      // "EIWS"
    kMagicVisibility = 0x53495645u,          // "EVIS"
    kMagicAlbedoWorkspace = 0x57415445u,     // "ETAW"
    kMagicProbeSetCore = 0x43505245u,        // "ERPC"
    kMagicCubeMapCore = 0x43435245u,         // "ERCC"
};

// What every piece starts with.
struct DataHeader
{
    uint32_t magic;
    uint32_t version;
    uint16_t solverType;
    uint16_t reserved;
    uint32_t reserved2;
    Geo::GeoGuid guid;
};
static_assert(sizeof(DataHeader) == 32, "piece header is 32 bytes");

struct FormFactor
{
    int32_t target;       // the cluster light comes from
    float value;          // the fraction of the receiving cluster's incident light
    float direction[3];   // unit vector from the receiver towards the source
};

struct RadSystemCore
{
    DataHeader header;    // guid: the system's GUID; it starts the core
    int32_t outputWidth;
    int32_t outputHeight;
    int32_t albedoWidth;
    int32_t albedoHeight;
    int32_t numClusters;
    std::vector<int32_t> rowStart;         // numClusters + 1 entries into formFactors
    std::vector<FormFactor> formFactors;
    std::vector<int32_t> texelCluster;     // outputWidth x outputHeight, -1 for none
};

struct InputPoint
{
    float position[3];
    float normal[3];
    int32_t cluster;
};

struct InputWorkspace
{
    DataHeader header;
    int32_t numClusters;
    std::vector<InputPoint> points;
};

// One block as stored: the header, the point count, then 6 bytes per point,
// the openness of the axis directions +x, -x, +y, -y, +z, -z (255 fully open).
struct PrecomputedVisibilityData
{
    DataHeader header;
    int32_t numPoints;
    uint32_t reserved;
    uint8_t openness[1];
};
enum : uint32_t { kVisibilityFixedBytes = 40 };

struct TextureAlbedoWorkspaceMaterialData
{
    DataHeader header;
    int32_t width;
    int32_t height;
    std::vector<int32_t> texelCluster;      // width x height, -1 for none
    // The instances (renderers) drawn into the albedo image, and for every
    // texel the index of the one that covers it (-1 for none): what a change
    // of one instance's material rewrites without drawing.
    std::vector<Geo::GeoGuid> instances;
    std::vector<int32_t> texelInstance;     // width x height
};

struct ProbeWeight
{
    int32_t system;     // index into systems
    int32_t cluster;
    float basis[4];     // SH L1 basis weights: constant, x, y, z
};

struct RadProbeSetCore
{
    DataHeader header;
    int32_t numProbes;
    std::vector<Geo::GeoGuid> systems;
    std::vector<int32_t> probeStart;        // numProbes + 1 entries into weights
    std::vector<ProbeWeight> weights;
};

struct RadCubeMapCore
{
    DataHeader header;
    int32_t environmentResolution;
    int32_t faceSize;
};

// Readers: null when the stream fails, the header is not ours or a count does
// not fit the bytes left. The mask selects optional blocks; ours has none, and
// every block is read.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t mask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t mask);
TextureAlbedoWorkspaceMaterialData* ReadTextureAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, uint32_t mask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t mask);
RadCubeMapCore* ReadRadCubeMapCore(Geo::IGeoStream& stream, uint32_t mask);
// Visibility comes as one block of bytes of the given length (read by the
// host); this checks it (and would swap it on a big-endian host). False when
// the block is not a valid visibility block of exactly that length.
bool ConvertEndian(int mode, PrecomputedVisibilityData* data, uint32_t length);
// The length of a visibility block for a point count.
uint32_t GetVisibilityBlockSize(int32_t numPoints);

bool WriteInputWorkspace(const InputWorkspace& data, Geo::IGeoStream& stream);
bool WriteRadSystemCore(const RadSystemCore& data, Geo::IGeoStream& stream);
bool WriteTextureAlbedoWorkspaceMaterialData(const TextureAlbedoWorkspaceMaterialData& data, Geo::IGeoStream& stream);
bool WriteRadProbeSetCore(const RadProbeSetCore& data, Geo::IGeoStream& stream);
bool WriteRadCubeMapCore(const RadCubeMapCore& data, Geo::IGeoStream& stream);
// Writes the 32-bit length, then the block.
bool WritePrecomputedVisibility(const PrecomputedVisibilityData& data, Geo::IGeoStream& stream);
// A block with every direction open, through Geo::AlignedMalloc.
PrecomputedVisibilityData* CreatePrecomputedVisibility(const Geo::GeoGuid& guid, int32_t numPoints);

void DeleteInputWorkspace(InputWorkspace* data);
void DeleteRadSystemCore(RadSystemCore* data);
void DeleteTextureAlbedoWorkspaceMaterialData(TextureAlbedoWorkspaceMaterialData* data);
void DeleteRadProbeSetCore(RadProbeSetCore* data);
void DeleteRadCubeMapCore(RadCubeMapCore* data);

bool GetTextureAlbedoSize(const RadSystemCore* core, int& width, int& height);
int GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
// The solver type recorded in a piece's header.
inline uint16_t GetSolverType(const DataHeader& header) { return header.solverType; }
}  // namespace Enlighten
