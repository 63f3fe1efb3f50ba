// The corridor an agent follows: the ordered polygons from the one it stands on
// to the one of its target, with the agent's position and its target. It stays
// consistent while both move, shortens itself by visibility and topology, and
// yields the next corners to steer to. The path queue runs long searches a
// slice at a time for move requests; path records keep a finished search's
// node tree for inspection.
//
// A corridor is used by one thread at a time; the queue and its records only on
// the main thread.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourNavMeshQuery.h"

namespace Nav
{
const unsigned char DT_PATH_CORRIDOR_VALID = 1;
const unsigned char DT_PATH_CORRIDOR_PARTIAL = 2;

class dtPathCorridor
{
public:
    dtPathCorridor();
    ~dtPathCorridor();
    dtPathCorridor(const dtPathCorridor&) = delete;
    dtPathCorridor& operator=(const dtPathCorridor&) = delete;

    bool init(const dtNavMesh* nav, int growth);
    void freePath();
    void reset(dtPolyRef ref, const float* pos);
    void invalidate();
    void setToEnd();
    void setCorridor(const float* target, const dtNavMeshQuery* query, const dtPolyRef* path, int npath, bool partial);

    dtStatus findCorners(float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys, int* cornerCount, int maxCorners,
                         const dtNavMeshQuery* query) const;
    void optimizePathVisibility(const float* next, float pathOptimizationRange, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void optimizePathVisibilitySimple(const float* next, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool optimizePathTopology(dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool moveOverOffmeshConnection(dtPolyRef offMeshConRef, float* startPos, float* endPos, const dtNavMeshQuery* query);
    void movePosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    void moveTargetPosition(const float* npos, const dtNavMeshQuery* query, const dtQueryFilter* filter);
    bool updateTargetPosition(dtPolyRef ref, const float* pos);
    bool containsPolyByRef(dtPolyRef ref) const;

    bool isPathStale() const;
    void SetPathStale(bool stale);
    // The crowd places a ready-made path's start and hands a finished search's
    // stamp over.
    void setPos(const float* pos) { m_pos[0] = pos[0]; m_pos[1] = pos[1]; m_pos[2] = pos[2]; }
    void setStamp(unsigned int stamp) { m_stamp = stamp; }
    void SetPathValid(bool valid) { setStateFlag(valid, DT_PATH_CORRIDOR_VALID); }
    void SetPathPartial(bool partial) { setStateFlag(partial, DT_PATH_CORRIDOR_PARTIAL); }
    void setStateFlag(bool on, unsigned char flag)
    {
        if (on)
            m_stateFlags = static_cast<unsigned char>(m_stateFlags | flag);
        else
            m_stateFlags = static_cast<unsigned char>(m_stateFlags & ~flag);
    }

    bool isPathValid() const { return (m_stateFlags & DT_PATH_CORRIDOR_VALID) != 0; }
    bool isPathPartial() const { return (m_stateFlags & DT_PATH_CORRIDOR_PARTIAL) != 0; }
    unsigned char getStateFlags() const { return m_stateFlags; }
    unsigned int getStamp() const { return m_stamp; }
    const float* getPos() const { return m_pos; }
    const float* getTarget() const { return m_target; }
    dtPolyRef getFirstPoly() const { return m_npath > 0 ? m_path[0] : 0; }
    dtPolyRef getLastPoly() const { return m_npath > 0 ? m_path[m_npath - 1] : 0; }
    const dtPolyRef* getPath() const { return m_path; }
    int getPathCount() const { return m_npath; }
    int getCapacity() const { return m_maxPath; }

private:
    // Grows the path array to hold `count`, in steps of the growth; false (old
    // array kept) when memory runs out.
    bool grow(int count);
    void setSingle(dtPolyRef ref);
    unsigned int meshStamp() const;

    float m_pos[3];
    float m_target[3];
    const dtNavMesh* m_nav;
    dtPolyRef* m_path;
    int m_npath;
    int m_maxPath;
    int m_growth;
    unsigned char m_stateFlags;
    unsigned int m_stamp;
};

int dtMergeCorridorStartMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
int dtMergeCorridorEndMoved(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);
int dtMergeCorridorStartShortcut(dtPolyRef* path, int npath, int maxPath, const dtPolyRef* visited, int nvisited);

// A finished search's node tree: each node's position and the index of its
// parent within the record (-1 for none).
struct dtPathQueryRecord
{
    int agentIdx;
    dtPolyRef startRef;
    dtPolyRef endRef;
    float startPos[3];
    float endPos[3];
    int* parents;
    float* nodePositions;
    int nodeCount;
};

class dtPathQueryInfo
{
public:
    dtPathQueryInfo() : m_record(nullptr) {}
    ~dtPathQueryInfo() { purge(); }
    dtPathQueryInfo(const dtPathQueryInfo&) = delete;
    dtPathQueryInfo& operator=(const dtPathQueryInfo&) = delete;

    void purge();
    void set(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos, const dtNavMeshQuery* query);
    void setAgentIdx(int idx)
    {
        if (m_record != nullptr)
            m_record->agentIdx = idx;
    }
    void copyFrom(dtPathQueryInfo& other);
    const dtPathQueryRecord* getRecord() const { return m_record; }

private:
    dtPathQueryRecord* m_record;
};

dtPathQueryInfo* dtAllocPathQueryInfo();
void dtFreePathQueryInfo(dtPathQueryInfo* info);

class dtPathQueue
{
public:
    dtPathQueue();
    ~dtPathQueue();
    dtPathQueue(const dtPathQueue&) = delete;
    dtPathQueue& operator=(const dtPathQueue&) = delete;

    bool init(int pathGrowth, int maxSearchNodeCount, const dtNavMesh* nav);
    void purge();
    unsigned int request(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos, const dtQueryFilter* filter,
                         bool record);
    void update(int maxIters, int* itersUsed);
    dtStatus getRequestStatus(unsigned int id) const;
    int getRequestPathSize(unsigned int id) const;
    void setStaleInProgress(unsigned int id);
    dtStatus getPathResult(unsigned int id, dtPolyRef* path, int* pathSize, float* endPos, unsigned int* stamp, dtPathQueryInfo* record,
                           int maxPath);
    void clear();

private:
    struct Slot
    {
        unsigned int id;
        float startPos[3];
        float endPos[3];
        dtPolyRef startRef;
        dtPolyRef endRef;
        dtPolyRef* path;
        int npath;
        int maxPath;
        dtStatus status;
        int keepAlive;
        unsigned int stamp;
        dtQueryFilter filter;
        bool record;
        dtPathQueryInfo queryRecord;
    };

    Slot m_slot;
    unsigned int m_nextHandle;
    int m_pathGrowth;
    dtNavMeshQuery* m_navquery;
};
}  // namespace Nav
