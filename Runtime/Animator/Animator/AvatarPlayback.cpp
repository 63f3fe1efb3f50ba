/*
 * Records copies of animator memory into a ring of frames and finds the copy that belongs to a
 * given time. Init fixes the capacity, RecordFrame moves the cursor on and stores a frame there,
 * and PlayFrame moves the cursor back to the frame it picks. Start, stop and cursor are slot
 * numbers that are -1 until something is recorded, and NextIndex alone decides whether they wrap.
 * The frames own their blobs, so a slot has to go through FreeFrame before it is reused.
 */
#include "Runtime/Animator/Animator/AvatarPlayback.h"

#include <algorithm>

#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/Core/Logging/LogAssert.h"

AvatarPlayback::AvatarPlayback(MemLabelId label)
    : m_Frames(label), m_FrameCount(-1), m_StartIndex(-1), m_StopIndex(-1), m_CursorIndex(-1), m_Allocator(label), m_BytesHeld(0)
{
}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

void AvatarPlayback::FreeFrame(AvatarFrame& frame)
{
    m_Allocator.Deallocate(frame.m_AvatarMemory);
    m_Allocator.Deallocate(frame.m_ControllerMemory);
    // The min keeps the unsigned total from wrapping below zero.
    m_BytesHeld -= std::min<size_t>(m_BytesHeld, frame.m_Bytes);
    frame = AvatarFrame();
}

void AvatarPlayback::Clear()
{
    for (AvatarFrame& frame : m_Frames)
        FreeFrame(frame);
    m_Frames.clear_dealloc();
    m_BytesHeld = 0;
    m_StartIndex = m_StopIndex = m_CursorIndex = -1;
}

void AvatarPlayback::Init(int frameCount)
{
    Clear();
    if (frameCount <= 0)
        m_FrameCount = 0;
    else
    {
        if (frameCount > kMaxFrameCount)
            WarningString("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated.");
        m_FrameCount = std::min(frameCount, kMaxFrameCount);
        m_Frames.resize_initialized(static_cast<size_t>(m_FrameCount), AvatarFrame());
    }
    m_StartIndex = m_StopIndex = m_CursorIndex = -1;
}

float AvatarPlayback::TimeAt(int index) const
{
    if (m_CursorIndex == -1 || index < 0 || static_cast<size_t>(index) >= m_Frames.size())
        return -1.0f;
    return m_Frames[index].m_Time;
}

void AvatarPlayback::RecordFrame(float deltaTime, kinetra::animation::AvatarMemory* avatarMemory,
                                 kinetra::animation::ControllerMemory* controllerMemory)
{
    if (m_FrameCount == -1)
    {
        WarningString("Could not record Animator. Frame allocation has failed.");
        return;
    }
    if (avatarMemory == nullptr)
        return;
    AvatarFrame frame;
    // The time is read at the cursor before it moves, so recording after a playback continues from
    // the frame last played.
    frame.m_Time = m_StartIndex == -1 ? 0.0f : TimeAt(m_CursorIndex) + deltaTime;
    uint32_t avatarBytes = 0;
    uint32_t controllerBytes = 0;
    frame.m_AvatarMemory = kinetra::CopyBlob(*avatarMemory, m_Allocator, avatarBytes);
    if (controllerMemory != nullptr)
        frame.m_ControllerMemory = kinetra::CopyBlob(*controllerMemory, m_Allocator, controllerBytes);
    // If either copy fails, both are dropped before any index moves, so the ring stays as it was.
    if (frame.m_AvatarMemory == nullptr || (controllerMemory != nullptr && frame.m_ControllerMemory == nullptr))
    {
        m_Allocator.Deallocate(frame.m_AvatarMemory);
        m_Allocator.Deallocate(frame.m_ControllerMemory);
        return;
    }
    frame.m_Bytes = avatarBytes + controllerBytes;
    m_CursorIndex = NextIndex(m_CursorIndex);
    // With three slots the fourth frame lands on slot 0, which is the start, so the start moves to
    // 1 and the oldest frame is given up.
    if (m_CursorIndex == m_StartIndex || m_StartIndex == -1)
        m_StartIndex = NextIndex(m_StartIndex);
    m_StopIndex = m_CursorIndex;
    // A cursor that playback moved back into an unbounded recording takes
    // the frame it lands on, so cursor, stop and frame stay one.
    const size_t slot = static_cast<size_t>(m_CursorIndex);
    if (slot < m_Frames.size())
    {
        FreeFrame(m_Frames[slot]);
        m_Frames[slot] = frame;
    }
    else
        m_Frames.push_back(frame);
    m_BytesHeld += frame.m_Bytes;
}

float AvatarPlayback::PlayFrame(float time, kinetra::animation::AvatarMemory*& avatarMemory,
                                kinetra::animation::ControllerMemory*& controllerMemory)
{
    avatarMemory = nullptr;
    controllerMemory = nullptr;
    if (m_StartIndex == -1)
        return 0.0f;
    int chosen = m_StopIndex;
    int previous = m_StartIndex;
    for (int index = m_StartIndex;; index = NextIndex(index))
    {
        // With times 0, 0.5 and 1.0, asking for 0.7 stops at 1.0 and picks 0.5. A time before the
        // start gives the first frame, one past the end the last.
        if (m_Frames[index].m_Time > time)
        {
            chosen = index == m_StartIndex ? m_StartIndex : previous;
            break;
        }
        if (index == m_StopIndex)
            break;
        previous = index;
    }
    m_CursorIndex = chosen;
    avatarMemory = m_Frames[chosen].m_AvatarMemory;
    controllerMemory = m_Frames[chosen].m_ControllerMemory;
    return m_Frames[chosen].m_Time;
}
