// The records the navigation queries answer in. NavMeshHit's layout is shared
// with scripts, which pass it by address; NavMeshPath is a polygon corridor
// with the mesh's change stamp from when it was found.
#pragma once

#include <cstdint>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

struct NavMeshHit
{
    Vector3f position;
    Vector3f normal;
    float distance;
    int mask;
    int hit;
};
static_assert(sizeof(NavMeshHit) == 36, "scripts read the hit record by address");

// Position +infinity, normal zero, distance +infinity, mask 0, hit 0.
void InvalidateNavMeshHit(NavMeshHit* hit);

enum NavMeshPathStatus
{
    kPathComplete = 0,
    kPathPartial = 1,
    kPathInvalid = 2
};

class NavMeshPath
{
public:
    NavMeshPath() : m_TimeStamp(0), m_Status(kPathInvalid), m_Polygons(kMemDynamicArray), m_SourcePosition(0, 0, 0), m_TargetPosition(0, 0, 0) {}

    // Grows the capacity to the next multiple of 32 at or above n; never shrinks.
    void ReservePolygons(int n);
    int GetPolygonCount() const { return static_cast<int>(m_Polygons.size()); }
    int GetPolygonCapacity() const { return static_cast<int>(m_Polygons.capacity()); }
    Nav::dtPolyRef* GetPolygonData() { return m_Polygons.data(); }
    const Nav::dtPolyRef* GetPolygonData() const { return m_Polygons.data(); }
    // Within the reserved capacity.
    void SetPolygonCount(int count) { m_Polygons.resize_uninitialized(static_cast<size_t>(count)); }

    uint32_t m_TimeStamp;
    int m_Status;
    dynamic_array<Nav::dtPolyRef> m_Polygons;
    Vector3f m_SourcePosition;
    Vector3f m_TargetPosition;
};
