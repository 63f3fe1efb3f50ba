// The stored records of navigation mesh data and the one field list every
// transfer of the asset runs, templated on the terrain reference type so the
// asset's reader can also be exercised without the object model.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/AI/Detour/DetourNavMesh.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"

// The five bake parameters of navigation mesh data, in their stored order.
struct NavMeshParams
{
    float tileSize = 0.0f;
    float walkableHeight = 0.0f;
    float walkableRadius = 0.0f;
    float walkableClimb = 0.0f;
    float cellSize = 0.0f;

    static const char* GetTypeString() { return "NavMeshParams"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tileSize, "tileSize");
        transfer.Transfer(walkableHeight, "walkableHeight");
        transfer.Transfer(walkableRadius, "walkableRadius");
        transfer.Transfer(walkableClimb, "walkableClimb");
        transfer.Transfer(cellSize, "cellSize");
    }
};

// One tile blob ("DNAV" version 16), or nothing for an empty entry.
struct NavMeshTileData
{
    dynamic_array<uint8_t> m_MeshData;

    static const char* GetTypeString() { return "NavMeshTileData"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (transfer.IsReading() && transfer.ConvertEndianess())
        {
            TransferMeshDataByteSwap(transfer);
            return;
        }
        transfer.Transfer(m_MeshData, "m_MeshData");
        transfer.Align();
    }

    // A blob is bytes, so the readers leave it in the stored byte order: data
    // of the other order is read as usual and then brought to this machine's
    // order, header first (the body swap reads the counts from it). A blob
    // that is not a tile in either order keeps its bytes, and the tile reader
    // refuses it later.
    template<class TransferFunction>
    void TransferMeshDataByteSwap(TransferFunction& transfer)
    {
        transfer.Transfer(m_MeshData, "m_MeshData");
        transfer.Align();
        if (m_MeshData.empty())
            return;
        if (m_MeshData.size() < sizeof(Nav::dtTileHeader) || !Nav::dtNavMeshHeaderSwapEndian(&m_MeshData[0]))
            DebugStringToFile("!dtNavMeshHeaderSwapEndian (&data[0])", 0, __FILE__, __LINE__, kError);
        if (m_MeshData.size() > 0x7fffffffu || !Nav::dtNavMeshDataSwapEndian(&m_MeshData[0], static_cast<int>(m_MeshData.size())))
            DebugStringToFile("!dtNavMeshDataSwapEndian (&data[0], data.size ())", 0, __FILE__, __LINE__, kError);
    }
};

template<class Reference>
struct HeightmapDataT
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Reference terrainData;

    static const char* GetTypeString() { return "HeightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "position");
        transfer.Transfer(terrainData, "terrainData");
    }
};

// A tree node over a height mesh's triangles: a leaf (i >= 0) covers n
// triangles from triangle i; an inner node's -i nodes follow it in its subtree.
struct HeightMeshBVNode
{
    Vector3f min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f max = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t i = 0;
    int32_t n = 0;

    static const char* GetTypeString() { return "HeightMeshBVNode"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(min, "min");
        transfer.Transfer(max, "max");
        transfer.Transfer(i, "i");
        transfer.Transfer(n, "n");
    }
};

struct HeightMeshData
{
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<int32_t> m_Indices;
    dynamic_array<HeightMeshBVNode> m_Nodes;
    AABB m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

    static const char* GetTypeString() { return "HeightMeshData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_Indices, "m_Indices");
        transfer.Transfer(m_Bounds, "m_Bounds");
        transfer.Transfer(m_Nodes, "m_Nodes");
    }
};

struct AutoOffMeshLinkData
{
    Vector3f m_Start = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_End = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Radius = 0.0f;
    uint16_t m_LinkType = 0;
    uint8_t m_Area = 0;
    uint8_t m_LinkDirection = 0;

    static const char* GetTypeString() { return "AutoOffMeshLinkData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_End, "m_End");
        transfer.Transfer(m_Radius, "m_Radius");
        transfer.Transfer(m_LinkType, "m_LinkType");
        transfer.Transfer(m_Area, "m_Area");
        transfer.Transfer(m_LinkDirection, "m_LinkDirection");
    }
};

template<class Params, class Reference>
struct NavMeshDataFieldsT
{
    Params m_NavMeshParams;
    std::vector<NavMeshTileData> m_NavMeshTiles;
    dynamic_array<HeightmapDataT<Reference>> m_Heightmaps;
    std::vector<HeightMeshData> m_HeightMeshes;
    std::vector<AutoOffMeshLinkData> m_OffMeshLinks;

    static const char* GetTypeString() { return "NavMeshData"; }
    // The fields after the base class, in their stored order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NavMeshTiles, "m_NavMeshTiles");
        transfer.Transfer(m_NavMeshParams, "m_NavMeshParams");
        transfer.Transfer(m_Heightmaps, "m_Heightmaps");
        transfer.Transfer(m_HeightMeshes, "m_HeightMeshes");
        transfer.Transfer(m_OffMeshLinks, "m_OffMeshLinks");
    }
};
