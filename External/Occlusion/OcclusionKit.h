// Our occlusion kit: the calls the engine's occlusion glue makes, over a tome
// format of our own.
//
// A tome describes a baked scene as cells (boxes the camera can stand in),
// gates between two cells (portals, each opened or closed at run time) and
// objects (boxes of the baked renderers, each listed in the cells it
// overlaps). Object and gate user IDs tie them back to the scene's renderer
// and portal arrays. A query starts in the cell that holds the camera and
// walks through every open gate whose box is inside the view; the reached
// cells are the visibility's clusters, their objects (inside the view) its
// objects, and the reached cells' boxes its occlusion buffer, which answers
// box tests for objects that were not baked.
//
// Stored form, little-endian, in this order:
//   "VZOT", u32 version (1), u32 total byte size, u32 object count,
//   u32 gate count, u32 cell count, u32 cell-object reference count;
//   objects: u32 user ID, f32 min[3], f32 max[3];
//   gates: u32 user ID, f32 min[3], f32 max[3], u32 cell a, u32 cell b;
//   cells: f32 min[3], f32 max[3], u32 first reference, u32 reference count;
//   references: u32 object index.
// Anything else (another magic or version, a size that does not match,
// counts or indices out of range, boxes that are not finite) is refused with
// a non-zero status. Tomes are read-only once loaded; queries run on any
// thread, each with its own query object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Umbra
{
enum TomeStatus
{
    kTomeOk = 0,
    kTomeWrongFormat = 1,
    kTomeCorrupt = 2
};

enum QueryError
{
    kQueryOk = 0,
    // The camera is in no cell: nothing is known about what it sees.
    kQueryOutsideScene = 1,
    kQueryBadArguments = 2,
    // An output list has too little room.
    kQueryOutOfMemory = 5
};

struct Box
{
    float min[3];
    float max[3];
};

struct TomeObject
{
    uint32_t userID;
    Box box;
};

struct TomeGate
{
    uint32_t userID;
    Box box;
    uint32_t cellA;
    uint32_t cellB;
};

struct TomeCell
{
    Box box;
    uint32_t firstReference;
    uint32_t referenceCount;
};

class Tome
{
public:
    int getStatus() const { return m_Status; }
    size_t getSize() const { return m_Bytes.size(); }
    // The stored form, exactly as loaded.
    const uint8_t* getBytes() const { return m_Bytes.data(); }
    int getObjectCount() const { return static_cast<int>(m_Objects.size()); }
    uint32_t getObjectUserID(int index) const { return m_Objects[index].userID; }
    const Box& getObjectBox(int index) const { return m_Objects[index].box; }
    int getGateCount() const { return static_cast<int>(m_Gates.size()); }
    uint32_t getGateUserID(int index) const { return m_Gates[index].userID; }
    const TomeGate& getGate(int index) const { return m_Gates[index]; }
    int getClusterCount() const { return static_cast<int>(m_Cells.size()); }
    const TomeCell& getCell(int index) const { return m_Cells[index]; }
    uint32_t getReference(uint32_t index) const { return m_References[index]; }
    // Bytes of a gate-state block: one bit per gate, rounded up to 16 bytes.
    size_t getGateStateSize() const { return (m_Gates.size() + 127) / 128 * 16; }

private:
    friend class TomeLoader;
    int m_Status = kTomeOk;
    std::vector<uint8_t> m_Bytes;
    std::vector<TomeObject> m_Objects;
    std::vector<TomeGate> m_Gates;
    std::vector<TomeCell> m_Cells;
    std::vector<uint32_t> m_References;
};

class TomeLoader
{
public:
    // Never null: a refused buffer gives a tome with a non-zero status.
    static Tome* loadFromBuffer(const uint8_t* bytes, size_t count);
    static void freeTome(Tome* tome);
};

// The scene description a bake starts from.
struct BakeInput
{
    std::vector<Box> cells;
    std::vector<TomeGate> gates;      // cellA, cellB index cells
    std::vector<TomeObject> objects;  // listed in every cell their box overlaps
};
// The stored form of a tome baked from the input; empty with an error text
// when the input is not usable.
std::vector<uint8_t> BakeTome(const BakeInput& input, std::string* error);
// Reads the bake tool's text description ("cell", "gate" and "object" lines).
bool ParseBakeDescription(const std::string& text, BakeInput& input, std::string* error);

// A view of a gate-state block: bit i set means gate i is open.
class GateStateVector
{
public:
    GateStateVector(void* block, int gateCount) : m_Bits(static_cast<uint8_t*>(block)), m_Count(gateCount) {}
    void setState(int gate, bool open);
    bool getState(int gate) const;
    int getCount() const { return m_Count; }

private:
    uint8_t* m_Bits;
    int m_Count;
};

// An index list over a caller's buffer.
class IndexList
{
public:
    IndexList(uint32_t* buffer, int capacity) : m_Buffer(buffer), m_Capacity(capacity), m_Size(0) {}
    uint32_t* getPtr() const { return m_Buffer; }
    int getCapacity() const { return m_Capacity; }
    int getSize() const { return m_Size; }
    void setSize(int size) { m_Size = size; }
    bool push(uint32_t value)
    {
        if (m_Size >= m_Capacity)
            return false;
        m_Buffer[m_Size++] = value;
        return true;
    }

private:
    uint32_t* m_Buffer;
    int m_Capacity;
    int m_Size;
};

struct Plane4
{
    float n[3];
    float d;
};

struct CameraTransform
{
    // The view's planes: six from the world-to-clip matrix, then user planes.
    Plane4 planes[16];
    int planeCount = 0;
    float position[3] = {0, 0, 0};
    // worldToClip is column-major (element (row, column) at column * 4 + row).
    void set(const float worldToClip[16], const float cameraPosition[3]);
    void setUserClipPlanes(const Plane4* userPlanes, int count);
};

class OcclusionBuffer
{
public:
    // Non-zero when the box may be visible: inside the view, and overlapping a
    // reached cell or outside every cell of the tome.
    int testAABBVisibility(const float min[3], const float max[3]) const;
    // Adds the other buffer's reached cells.
    void combine(const OcclusionBuffer& other);
    void clear();

    const Tome* tome = nullptr;
    CameraTransform view;
    std::vector<uint8_t> reachedCells;
};

class Visibility
{
public:
    Visibility(IndexList* objects, OcclusionBuffer* buffer) : m_Objects(objects), m_Buffer(buffer) {}
    void setOutputClusters(IndexList* clusters) { m_Clusters = clusters; }
    IndexList* getOutputObjects() const { return m_Objects; }
    IndexList* getOutputClusters() const { return m_Clusters; }
    OcclusionBuffer* getOutputBuffer() const { return m_Buffer; }

private:
    IndexList* m_Objects;
    OcclusionBuffer* m_Buffer;
    IndexList* m_Clusters = nullptr;
};

// What a light query reads of each light: centre and range.
struct SphereLight
{
    float center[3];
    float radius;
};

class ShadowCullerExt
{
public:
    // True when a caster box may throw a shadow into the view: the box lies in
    // no cell, or the box swept along the light's direction of travel meets a
    // reached cell or one of the visible receiver boxes. Before a build every
    // box is active.
    bool isAABBActive(const float min[3], const float max[3]) const;

    const Tome* tome = nullptr;
    std::vector<uint8_t> reachedCells;
    float direction[3] = {0.0f, 0.0f, 0.0f};
    std::vector<Box> receivers;
    bool built = false;
};

class QueryExt
{
public:
    explicit QueryExt(const Tome* tome) : m_Tome(tome) {}
    void setGateStates(const GateStateVector* gates) { m_Gates = gates; }
    // Job jobIndex of jobCount writes the objects of the reached cells whose
    // index modulo jobCount is jobIndex (an object in several cells may so be
    // written by several jobs) and those cells; every job fills the buffer.
    int queryPortalVisibility(uint32_t flags, Visibility& visibility, const CameraTransform& camera, float distance,
                              float objectDistanceScale, int jobIndex, int jobCount) const;
    // Keeps, in order at the front of the list, the lights whose sphere box
    // overlaps a cluster of the list; sets its size.
    int queryLocalLights(IndexList& lights, const SphereLight* spheres, const IndexList& clusters) const;
    // The static objects of the culler's cells that the culler keeps (job
    // jobIndex of jobCount takes every jobCount-th object).
    int queryStaticShadowCasters(const ShadowCullerExt& culler, IndexList& out, int jobIndex, int jobCount) const;
    // Builds the culler over the visibility's reached cells, the direction in
    // which the light travels and receiverCount visible receiver boxes given as
    // min, max point pairs (receiverPoints holds 6 floats a box; null for none).
    int buildMaskShadowCuller(ShadowCullerExt& culler, const Visibility& visibility, const float direction[3],
                              const float* receiverPoints, int receiverCount) const;

    // The cells reached from the camera through open gates inside the view.
    int reachCells(const CameraTransform& camera, std::vector<uint8_t>& reached) const;

private:
    const Tome* m_Tome;
    const GateStateVector* m_Gates = nullptr;
};

bool BoxInView(const Box& box, const CameraTransform& view);
bool BoxesOverlap(const Box& a, const Box& b);
// True when box a moved by t * direction meets box b for some t >= 0.
bool SweptBoxMeets(const Box& a, const float direction[3], const Box& b);
}  // namespace Umbra
