// Builders for tests, benchmarks and tools: float parameters named by text
// (their ids the CRC of the name), a stand-in clip table, and blend trees
// from node lists.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/AnimationRuntime/Animation/BlendTree.h"
#include "Runtime/AnimationRuntime/Identifiers/KeywordTable.h"

namespace kinetratest
{
// A parameter layout and its values, typed per parameter.
class Parameters
{
public:
    // Each pair is a name and a type code. Descriptors keep the order of the list, which is why
    // the IDs can be filled in by index after the layout is made from the types alone.
    Parameters(kinetra::memory::Allocator& alloc, const std::vector<std::pair<std::string, uint32_t>>& named) : m_Alloc(alloc)
    {
        std::vector<uint32_t> types;
        for (const auto& p : named)
            types.push_back(p.second);
        m_Constant = kinetra::CreateValueArrayConstant(types.data(), uint32_t(types.size()), alloc);
        for (uint32_t i = 0; i < named.size(); ++i)
            m_Constant->m_ValueArray[i].m_ID = kinetra::processCRC32(named[i].first.c_str());
        m_Values = kinetra::CreateValueArray(m_Constant, alloc);
    }
    // The values go first, since they were made from the layout.
    ~Parameters()
    {
        kinetra::DestroyValueArray(m_Values, m_Alloc);
        kinetra::DestroyValueArrayConstant(m_Constant, m_Alloc);
    }
    Parameters(const Parameters&) = delete;
    Parameters& operator=(const Parameters&) = delete;

    // The name must be one given to the constructor, because FindValueIndex returns -1 for an
    // unknown ID and the result is used directly as an index. If a name was given twice, the first
    // entry is used.
    const kinetra::ValueConstant& Descriptor(const char* name) const
    {
        const int32_t i = kinetra::FindValueIndex(m_Constant, kinetra::processCRC32(name));
        return m_Constant->m_ValueArray[i];
    }
    // m_Index is the slot within one storage kind, not the position in the list: for float, bool,
    // float the last entry is float slot 1. The setters do not check the type, so call the one
    // that fits the parameter.
    void SetFloat(const char* name, float v) { m_Values->m_FloatValues[Descriptor(name).m_Index] = v; }
    void SetInt(const char* name, int32_t v) { m_Values->m_IntValues[Descriptor(name).m_Index] = v; }
    // Also sets triggers, which share the bool storage.
    void SetBool(const char* name, bool v) { m_Values->m_BoolValues[Descriptor(name).m_Index] = v; }
    bool GetBool(const char* name) const { return m_Values->m_BoolValues[Descriptor(name).m_Index]; }

    kinetra::ValueArrayConstant* m_Constant = nullptr;
    kinetra::ValueArray* m_Values = nullptr;

private:
    kinetra::memory::Allocator& m_Alloc;
};

// A stand-in clip table: one clip per length given (instance ids 1, 2, ...).
class ClipTable
{
public:
    explicit ClipTable(const std::vector<float>& lengths)
    {
        for (size_t i = 0; i < lengths.size(); ++i)
        {
            kinetra::animation::AnimationSetClip clip;
            // IDs start at 1 while table indices start at 0, so clip index 0 has instance ID 1.
            clip.m_InstanceID = int32_t(i + 1);
            clip.m_StopTime = lengths[i];
            clip.m_AverageDuration = lengths[i];
            m_Clips.push_back(clip);
        }
        // A separate loop, because pushing into m_Clips may move its elements; addresses are taken
        // only once the vector is complete.
        for (const auto& clip : m_Clips)
            m_Table.push_back(&clip);
        m_Set.m_ClipCount = uint32_t(m_Table.size());
        // The set points straight at m_Table's storage, so a later Remove shows through Set() at
        // once.
        m_Set.m_ClipTable = m_Table.data();
    }
    // A copied m_Set would still point at the source object's table.
    ClipTable(const ClipTable&) = delete;
    ClipTable& operator=(const ClipTable&) = delete;
    // Makes entry i a missing clip.
    void Remove(uint32_t i) { m_Table[i] = nullptr; }
    const kinetra::animation::AnimationSet* Set() const { return &m_Set; }
    // Reads the clip records rather than the table, so it still answers for an entry that Remove
    // has cleared.
    const kinetra::animation::AnimationSetClip& Clip(uint32_t i) const { return m_Clips[i]; }

private:
    std::vector<kinetra::animation::AnimationSetClip> m_Clips;
    std::vector<const kinetra::animation::AnimationSetClip*> m_Table;
    kinetra::animation::AnimationSet m_Set;
};

inline uint32_t Id(const char* name)
{
    return kinetra::processCRC32(name);
}

// Node lists: each helper returns a node made with the allocator; Tree()
// takes them in node order (the root first, children after parents).
struct TreeNodes
{
    explicit TreeNodes(kinetra::memory::Allocator& alloc) : m_Alloc(alloc) {}
    kinetra::memory::Allocator& m_Alloc;
    std::vector<kinetra::animation::BlendTreeNodeConstant*> m_Nodes;

    // Returns the list itself so calls can be chained. OneD("Speed", {1, 2}, {0,
    // 1}).Leaf(0).Leaf(1) makes node 0 the root, with clips 0 and 1 as nodes 1 and 2.
    TreeNodes& Leaf(uint32_t clip, float duration = 1.0f, bool mirror = false, float cycleOffset = 0.0f)
    {
        m_Nodes.push_back(kinetra::animation::CreateBlendTreeNodeConstant(clip, duration, mirror, cycleOffset, m_Alloc));
        return *this;
    }
    // Children and thresholds pair up by position. Only the child count is passed on, so
    // thresholds needs at least as many entries.
    TreeNodes& OneD(const char* parameter, const std::vector<uint32_t>& children, const std::vector<float>& thresholds)
    {
        m_Nodes.push_back(kinetra::animation::CreateBlendTreeNodeConstant(Id(parameter), uint32_t(children.size()), children.data(),
                                                                          thresholds.data(), m_Alloc));
        return *this;
    }
    TreeNodes& TwoD(kinetra::animation::BlendTreeType type, const char* x, const char* y, const std::vector<uint32_t>& children,
                    const std::vector<Vector2f>& positions)
    {
        m_Nodes.push_back(kinetra::animation::CreateBlendTreeNodeConstant(Id(x), Id(y), type, uint32_t(children.size()), children.data(),
                                                                          positions.data(), m_Alloc));
        return *this;
    }
    // One parameter per child, by position. A null name becomes kNoneID, a child without a
    // parameter.
    TreeNodes& Direct(const std::vector<uint32_t>& children, const std::vector<const char*>& parameters, bool normalised)
    {
        std::vector<uint32_t> ids;
        for (const char* p : parameters)
            ids.push_back(p ? Id(p) : kinetra::animation::kNoneID);
        m_Nodes.push_back(kinetra::animation::CreateBlendTreeNodeConstant(uint32_t(children.size()), children.data(), ids.data(),
                                                                          normalised, m_Alloc));
        return *this;
    }
    // A node's position in m_Nodes is the index that child lists use, so every node has to be
    // added before this call and in its final order.
    kinetra::animation::BlendTreeConstant* Tree()
    {
        return kinetra::animation::CreateBlendTreeConstant(m_Nodes.data(), uint32_t(m_Nodes.size()), m_Alloc);
    }
};

// Children of a node numbered from first on: {first, first + 1, ...}.
inline std::vector<uint32_t> Range(uint32_t first, uint32_t count)
{
    // Range(3, 2) gives {3, 4}; a count of 0 gives an empty list.
    std::vector<uint32_t> r;
    for (uint32_t i = 0; i < count; ++i)
        r.push_back(first + i);
    return r;
}
}  // namespace kinetratest
