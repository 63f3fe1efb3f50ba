// The world collision's plane cache: one plane per voxel and dominant
// direction of travel, filled from the rays a system casts and read by the
// particles whose rays are not cast this frame.
#pragma once

#include <cstdint>

#include <sparsehash/dense_hash_map>

#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Vector3.h"

struct PlaneData
{
    Plane plane;
    int32_t colliderInstanceID;
    int32_t componentInstanceID;
};

class PlaneColliderCache_dense_hashmap
{
public:
    // The table is emptied when it passes this many entries: a system that
    // roams never stops adding voxels.
    static constexpr size_t kMaxEntries = 65536;

    struct UInt64HashFunctor
    {
        size_t operator()(uint64_t key) const { return static_cast<size_t>(key >> 32); }
    };

    PlaneColliderCache_dense_hashmap();

    // False, storing nothing, for a cell that is non-finite or outside 32 bits.
    bool Replace(const Vector3f& from, const Vector3f& step, const Plane& plane, int colliderInstanceID, int componentInstanceID,
                 float voxelSize);
    bool Find(const Vector3f& from, const Vector3f& step, Plane& plane, int& colliderInstanceID, int& componentInstanceID,
              float voxelSize) const;
    size_t size() const { return m_Map.size(); }

    // The key of the voxel holding from for travel along step; false when the
    // cell cannot be keyed.
    static bool MakeKey(const Vector3f& from, const Vector3f& step, float voxelSize, uint64_t& key);

private:
    google::dense_hash_map<uint64_t, PlaneData, UInt64HashFunctor> m_Map;
};
