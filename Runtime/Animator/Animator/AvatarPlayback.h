// An Animator's recording: frame by frame, one contiguous copy of its avatar
// memory and one of its controller memory with the frame's time (seconds
// since the first recorded frame), kept in a ring of at most 10,000 frames,
// or without a limit. Playing back finds the last frame not after a time and
// hands out its copies; the Animator copies them into its own memories.
//
// An unbounded recording grows for as long as it runs (two copies per
// frame); GetMemorySize tells how much it holds. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Controller/ControllerMemory.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/KinetraAllocator.h"

struct AvatarFrame
{
    kinetra::animation::AvatarMemory* m_AvatarMemory = nullptr;
    kinetra::animation::ControllerMemory* m_ControllerMemory = nullptr;
    float m_Time = 0.0f;
    // The bytes of both copies.
    uint32_t m_Bytes = 0;
};

class AvatarPlayback
{
public:
    static constexpr int kMaxFrameCount = 10000;

    explicit AvatarPlayback(MemLabelId label);
    virtual ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // frameCount <= 0 records without a limit; above 10,000 it is clamped
    // with a warning.
    void Init(int frameCount);
    void Clear();
    // The controller memory may be null.
    void RecordFrame(float deltaTime, kinetra::animation::AvatarMemory* avatarMemory, kinetra::animation::ControllerMemory* controllerMemory);
    // The frame to play at the time (its copies stay the recorder's); 0 and
    // nulls when nothing is recorded.
    float PlayFrame(float time, kinetra::animation::AvatarMemory*& avatarMemory, kinetra::animation::ControllerMemory*& controllerMemory);

    // -1 while nothing is recorded.
    float CursorTime() const { return TimeAt(m_CursorIndex); }
    float StartTime() const { return TimeAt(m_StartIndex); }
    float StopTime() const { return TimeAt(m_StopIndex); }

    int GetFrameCount() const { return m_FrameCount; }
    int GetStartIndex() const { return m_StartIndex; }
    int GetStopIndex() const { return m_StopIndex; }
    int GetCursorIndex() const { return m_CursorIndex; }
    size_t GetFrameSlots() const { return m_Frames.size(); }
    // The bytes of the frame copies held.
    size_t GetMemorySize() const { return m_BytesHeld; }

private:
    int NextIndex(int index) const { return m_FrameCount <= 0 ? index + 1 : (index + 1) % m_FrameCount; }
    float TimeAt(int index) const;
    void FreeFrame(AvatarFrame& frame);

    dynamic_array<AvatarFrame> m_Frames;
    int32_t m_FrameCount;
    int32_t m_StartIndex;
    int32_t m_StopIndex;
    int32_t m_CursorIndex;
    kinetra::memory::KinetraAllocator m_Allocator;
    size_t m_BytesHeld;
};
