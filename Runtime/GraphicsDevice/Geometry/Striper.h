// Turns an indexed triangle list into one triangle strip: strips that keep every
// triangle's winding, joined by degenerate triangles.
//
// This striper grows each strip forward from the first unused triangle; the
// mesh code's adjacency-based striper with its best-of-three start edges may
// take its place behind the same request and result.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Objects/LabelAllocator.h"

struct STRIPERCREATE
{
    uint32_t triangleCount = 0;
    const uint32_t* indices32 = nullptr;
    // Used instead of the 32-bit list when set.
    const uint16_t* indices16 = nullptr;
};

// Both arrays belong to the striper that filled the result (valid until it is
// destroyed or initialised again).
struct STRIPERRESULT
{
    uint32_t stripCount = 0;
    const uint32_t* stripLengths = nullptr;
    const uint32_t* strips = nullptr;
};

class Striper
{
public:
    // False without indices for a non-zero triangle count.
    bool Init(const STRIPERCREATE& create);
    // False before a successful Init. Degenerate triangles of the list (two
    // equal indices) draw nothing and are left out.
    bool Compute(STRIPERRESULT& result);

private:
    typedef std::vector<uint32_t, LabelAllocator<uint32_t, kMemTempAllocId> > Indices;

    bool m_Ready = false;
    Indices m_Triangles;
    Indices m_Lengths;
    Indices m_Strip;
};
