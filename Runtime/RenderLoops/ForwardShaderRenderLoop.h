// The forward path's records and orders, apart for tests: one RenderPassData
// per usable pass of each queue record, sorted by one of two comparators.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/RenderLoops/RenderLoop.h"

namespace Rizuzev
{
class Pass;
}

struct RenderPassData
{
    Rizuzev::Pass* pass;
    int32_t objectIndex;
    // Bits 0-7 pass index, 8-15 light mode, 24 first record of its object,
    // 25 the object has two or more usable passes.
    uint32_t data;
};

const uint32_t kRPFirstRecord = 1u << 24;
const uint32_t kRPMultiPass = 1u << 25;

// Opaque order (front to back optional) and transparent order (back to front).
struct ForwardOpaqueSorter
{
    const RenderObjectData* objects;
    bool frontToBack;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};

struct ForwardTransparentSorter
{
    const RenderObjectData* objects;
    bool operator()(const RenderPassData& a, const RenderPassData& b) const;
};

// The vertex-lit path's records and orders.
struct RPDataVLit
{
    Rizuzev::Pass* pass;
    int32_t objectIndex;
    // Bits 0-7 pass index, 16 first eligible pass, 17 two or more eligible passes.
    uint32_t flags;
};

struct VertexLitOpaqueSorter
{
    const RenderObjectData* objects;
    bool coarseDistance;
    bool operator()(const RPDataVLit& a, const RPDataVLit& b) const;
};

struct VertexLitTransparentSorter
{
    const RenderObjectData* objects;
    bool operator()(const RPDataVLit& a, const RPDataVLit& b) const;
};

// What one forward path call drew, for tests and the demo's log.
struct ForwardDrawRecord
{
    const VisibleNode* node;
    int passIndex;
    int lightMode;
    // The additive pass's light, else null.
    const void* light;
};
// When set, each forward and vertex-lit draw is appended (tests only set it).
extern dynamic_array<ForwardDrawRecord>* g_ForwardDrawLog;
