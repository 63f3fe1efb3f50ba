// The stored data of a light probes asset: probe positions, their
// tetrahedralisation (inner tetrahedra plus outer cells that extend the convex
// hull to infinity along per-probe hull rays), the probe sets the asset is made
// of, and the walk that finds the cell of a position with its weights.
//
// Everything here indexes arrays with values read from a file, so a read is
// followed by Validate: data that fails it must not be used (the asset clears
// it), and everything below may then index without further checks. Only
// reads: queries for different renderers may run at the same time.
#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/Hash128.h"

// Bytes 0-7, then bytes 8-15, each read as a little-endian unsigned 64-bit
// number: the order of both probe-set maps.
bool Hash128Less(const Hash128& a, const Hash128& b);

// Three rows by four columns, stored column by column (row i, column j at
// 3j + i), streamed row by row as "e00" to "e23".
struct Matrix3x4f
{
    float m_Data[12];

    Matrix3x4f();
    // The 3x3 block from the matrix, the fourth column zero.
    explicit Matrix3x4f(const Matrix3x3f& m);

    float& Get(int row, int column) { return m_Data[3 * column + row]; }
    float Get(int row, int column) const { return m_Data[3 * column + row]; }
    // Row r applied to (x, y, z, 1).
    float EvaluateRow(int row, const Vector3f& p) const
    {
        return Get(row, 0) * p.x + Get(row, 1) * p.y + Get(row, 2) * p.z + Get(row, 3);
    }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One cell. An inner cell's matrix maps (position - P3) to its first three
// barycentric weights. An outer cell names a hull triangle in its first three
// indices and a negative fourth one: -1 when its rows are the coefficients of a
// monic cubic in the ray parameter t, any other negative value those of a
// quadratic, each row affine in the position. neighbors[i] is the cell across
// the face opposite vertex i; an outer cell's neighbors[3] is the inner cell
// across its hull triangle.
struct Tetrahedron
{
    int32_t indices[4];
    int32_t neighbors[4];
    Matrix3x4f matrix;

    Tetrahedron();
    bool IsOuterCell() const { return indices[3] < 0; }
    bool HasCubicRows() const { return indices[3] == -1; }

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
// The tetrahedralisation hash runs over each cell's bytes as they lie in memory.
static_assert(sizeof(Tetrahedron) == 80, "16 int32 indices and neighbours, then 12 floats, no padding");

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    // By probe index: the direction in which a hull probe's outer cells extend.
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    void SetTetrahedra(const Tetrahedron* first, const Tetrahedron* last) { m_Tetrahedra.assign(first, last); }
    void SetHullRays(const Vector3f* first, const Vector3f* last) { m_HullRays.assign(first, last); }
    void Clear();
    // SpookyHash chained over every cell's 80 bytes, then every ray's 12; all
    // zero for an empty tetrahedralisation.
    Hash128 GetHash() const;

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A contiguous run of probes [m_Offset, m_Offset + m_Size) of the asset.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Sorted by Hash128Less; lookups bisect for the first key not below the
// searched one, then test it for equality.
typedef dynamic_array<std::pair<Hash128, int32_t>> ProbeSetIndexMap;
typedef dynamic_array<std::pair<Hash128, ProbeSetIndex>> PendingProbeSetMap;

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    dynamic_array<Vector3f> m_Positions{kMemGI};
    // The sets that are read probe by probe: hash to index in m_ProbeSets.
    ProbeSetIndexMap m_NonTetrahedralizedProbeSetIndexMap{kMemGI};

    int GetNumProbes() const { return static_cast<int>(m_Positions.size()); }
    // False for an index past the positions; the output is then untouched.
    bool GetPosition(unsigned int index, const Vector3f*& position) const;
    // Empties every array and the non-tetrahedralised map (whose values would
    // otherwise index the emptied probe sets).
    void Clear();

    // Every index the queries follow lies inside its array: cell vertices
    // (negative only as an outer cell's fourth), neighbours, hull rays of outer
    // cells' vertices, probe-set ranges, map values; and every stored position,
    // ray and cell row is finite. False names the first failure in reason.
    bool Validate(const char*& reason) const;
    // Sorts the non-tetrahedralised map (a file may store it in any order).
    void SortNonTetrahedralizedMap();

    // The walk from the cell in tetIndex (replaced by 0 when outside the
    // array) to the cell holding the position: on return tetIndex names the
    // cell the weights belong to, steps the moves made; t is written by outer
    // cells only. With no cells tetIndex becomes 0, steps 0 and nothing else
    // is written.
    void GetLightProbeInterpolationWeights(const Vector3f& position, int& tetIndex, Vector4f& weights, float& t, int& steps) const;

    // (offset, size) of the set with that hash among the non-tetrahedralised
    // ones; (-1, 0) when it is not one of them.
    std::pair<int32_t, int32_t> GetNonTetrahedralizedProbeSetIndexOffsetAndSize(const Hash128& hash) const;

    static const char* GetTypeString() { return "LightProbeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The weights of a position in an outer cell whose first three vertices are at
// *positions[0..2]. On the inner side of the hull triangle: (0, 0, 0, -1), with
// the side value in t; otherwise the barycentrics of the hull triangle pushed
// out along its rays until it passes through the position, t the push.
void GetBarycentricCoordinatesForOuterCell(const Vector3f* const* positions, const dynamic_array<Vector3f>& hullRays, const Vector3f& position,
                                           const Tetrahedron& cell, Vector4f& weights, float& t);

// The largest real root of t^3 + a2 t^2 + a1 t + a0 by Cardano's formulas in
// double; where those divide by zero, by bisection on the same cubic.
double SolveOuterCellCubic(double a2, double a1, double a0);
// The root of a2 t^2 + a1 t + a0 the outer cells use: near-zero leading
// coefficients fall back to the linear root, or 0; so does a negative
// discriminant.
float SolveOuterCellQuadratic(float a2, float a1, float a0);
