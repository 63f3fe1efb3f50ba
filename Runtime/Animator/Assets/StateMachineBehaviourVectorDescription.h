// The index from a state (or sub-state machine) of a layer to the range of its
// script behaviours: sorted ranges keyed by state identifier, then layer, each
// selecting consecutive entries of the behaviour index list, which index the
// controller's behaviour references.
//
// The ranges are stored as a "map" of pairs. Lookups search them as sorted,
// so ranges a file stores out of order are sorted once after reading.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Objects/Transfer/SerializeTraits.h"

class ProxyTransfer;
template<bool kSwap>
class StreamedBinaryWrite;

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;

    static const char* GetTypeString() { return "StateKey"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
    bool operator<(const StateKey& other) const
    {
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const { return m_StateID == other.m_StateID && m_LayerIndex == other.m_LayerIndex; }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// A sorted vector of ranges, stored as a map.
struct StateRangeMap : std::vector<std::pair<StateKey, StateRange>>
{
};

template<>
struct SerializeTraits<StateRangeMap> : SerializeTraits<std::vector<std::pair<StateKey, StateRange>>>
{
    typedef StateRangeMap Container;
    static const char* GetTypeString(const void* = nullptr) { return "map"; }
    static std::pair<StateKey, StateRange>* GetData(Container& data) { return data.data(); }
    static bool ResizeSTLStyleArray(Container& data, size_t count, MemLabelId)
    {
        data.resize(count);
        return true;
    }
    static bool AssignExternal(Container& data, std::pair<StateKey, StateRange>* elements, size_t count, MemLabelId label)
    {
        return AssignArrayCopy<SerializeTraits>(data, elements, count, label);
    }
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

struct StateMachineBehaviourVectorDescription
{
    StateRangeMap m_StateMachineBehaviourRanges;
    std::vector<uint32_t> m_StateMachineBehaviourIndices;

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
        if constexpr (!std::is_same<TransferFunction, ProxyTransfer>::value &&
                      !std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value &&
                      !std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value)
            SortRanges();
    }

    void SortRanges()
    {
        std::stable_sort(m_StateMachineBehaviourRanges.begin(), m_StateMachineBehaviourRanges.end(),
                         [](const std::pair<StateKey, StateRange>& a, const std::pair<StateKey, StateRange>& b) { return a.first < b.first; });
    }

    // The range of a state of a layer, or null.
    const StateRange* Find(uint32_t stateID, int32_t layerIndex) const
    {
        const StateKey key{stateID, layerIndex};
        auto it = std::lower_bound(m_StateMachineBehaviourRanges.begin(), m_StateMachineBehaviourRanges.end(), key,
                                   [](const std::pair<StateKey, StateRange>& entry, const StateKey& k) { return entry.first < k; });
        return it != m_StateMachineBehaviourRanges.end() && it->first == key ? &it->second : nullptr;
    }

    // True when every range stays inside the index list and every index names
    // one of behaviourCount behaviours; otherwise false with the first fault.
    bool Validate(uint32_t behaviourCount, std::string& problem) const
    {
        const uint64_t indices = m_StateMachineBehaviourIndices.size();
        for (size_t r = 0; r < m_StateMachineBehaviourRanges.size(); ++r)
        {
            const StateRange& range = m_StateMachineBehaviourRanges[r].second;
            if (uint64_t(range.m_StartIndex) + range.m_Count > indices)
            {
                problem = "behaviour range " + std::to_string(r) + " ends past the " + std::to_string(indices) + " behaviour indices";
                return false;
            }
        }
        for (size_t i = 0; i < indices; ++i)
            if (m_StateMachineBehaviourIndices[i] >= behaviourCount)
            {
                problem = "behaviour index " + std::to_string(i) + " is " + std::to_string(m_StateMachineBehaviourIndices[i]) + " (limit " +
                          std::to_string(behaviourCount) + ")";
                return false;
            }
        return true;
    }
};
