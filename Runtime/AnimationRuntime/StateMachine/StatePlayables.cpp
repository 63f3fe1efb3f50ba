/*
 * Backs the state nodes with a growable array of weighted inputs held in memory from the allocator
 * each node keeps. The Create functions allocate a block and construct in place, giving null when
 * allocation fails. Connect grows the array through Reserve before writing to it, while Disconnect
 * hands a child back without destroying it. DestroyRecursive takes down a whole subtree.
 */
#include "Runtime/AnimationRuntime/StateMachine/StatePlayables.h"

#include <cmath>
#include <cstring>
#include <new>

namespace kinetra
{
namespace statemachine
{
namespace
{
template<typename T>
T* Construct(memory::Allocator& alloc, T* (*make)(void*, memory::Allocator&))
{
    void* block = alloc.Allocate(sizeof(T), alignof(T));
    return block ? make(block, alloc) : nullptr;
}
}  // namespace

StatePlayable::~StatePlayable()
{
    m_Alloc.Deallocate(m_Inputs);
}

void StatePlayable::SetInputWeight(uint32_t input, float weight)
{
    if (input < m_InputCount)
        m_Inputs[input].weight = weight;
}

bool StatePlayable::Reserve(uint32_t count)
{
    if (count <= m_InputCapacity)
        return true;
    uint32_t capacity = m_InputCapacity == 0 ? 4 : m_InputCapacity * 2;
    // Capacity starts at 4 and doubles until it fits: with 4 slots and a count of 9 it goes to 8,
    // then 16. A failed allocation leaves the old array and capacity untouched.
    while (capacity < count)
        capacity *= 2;
    Input* inputs = static_cast<Input*>(m_Alloc.Allocate(sizeof(Input) * capacity, alignof(Input)));
    if (inputs == nullptr)
        return false;
    if (m_InputCount != 0)
        std::memcpy(inputs, m_Inputs, sizeof(Input) * m_InputCount);
    m_Alloc.Deallocate(m_Inputs);
    m_Inputs = inputs;
    m_InputCapacity = capacity;
    return true;
}

bool StatePlayable::Connect(StatePlayable* source, int32_t input)
{
    const uint32_t index = input < 0 ? m_InputCount : uint32_t(input);
    if (!Reserve(index + 1))
        return false;
    // Slots up to the index start empty with weight 0; reconnecting an existing slot keeps its
    // weight.
    for (; m_InputCount <= index; ++m_InputCount)
        m_Inputs[m_InputCount] = Input{nullptr, 0.0f};
    m_Inputs[index].playable = source;
    return true;
}

StatePlayable* StatePlayable::Disconnect(uint32_t input)
{
    if (input >= m_InputCount)
        return nullptr;
    StatePlayable* was = m_Inputs[input].playable;
    m_Inputs[input].playable = nullptr;
    return was;
}

void StatePlayable::DestroyRecursive(StatePlayable* playable, memory::Allocator& alloc)
{
    if (playable == nullptr)
        return;
    // Children go first, because the node's destructor frees the array that points to them.
    for (uint32_t i = 0; i < playable->m_InputCount; ++i)
        DestroyRecursive(playable->m_Inputs[i].playable, alloc);
    playable->~StatePlayable();
    alloc.Deallocate(playable);
}

StateMixerPlayable* StateMixerPlayable::Create(memory::Allocator& alloc)
{
    return Construct<StateMixerPlayable>(alloc, [](void* block, memory::Allocator& a) { return new (block) StateMixerPlayable(a); });
}

StateClipPlayable* StateClipPlayable::Create(memory::Allocator& alloc)
{
    return Construct<StateClipPlayable>(alloc, [](void* block, memory::Allocator& a) { return new (block) StateClipPlayable(a); });
}

float StateClipPlayable::Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

StatePosePlayable* StatePosePlayable::Create(memory::Allocator& alloc)
{
    return Construct<StatePosePlayable>(alloc, [](void* block, memory::Allocator& a) { return new (block) StatePosePlayable(a); });
}
}  // namespace statemachine
}  // namespace kinetra
