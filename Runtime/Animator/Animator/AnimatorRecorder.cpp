// Recording an Animator frame by frame and playing the recording back, and
// the playback speed that drives both.
#include <algorithm>
#include <cmath>

#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/AnimationRuntime/Memory/InPlaceAllocator.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Core/Logging/LogAssert.h"

// Switches the Animator between offline, recording and playback, and moves avatar and controller
// memory in and out of the recorder. The sign of the speed matters as much as the mode: while
// recording, a speed of 0 or more captures frames and a negative one counts as playing back.
// PrepareForPlayback turns the live avatar memory into a single block, which lets a recorded frame
// be copied over it in place. A non-zero blob size marks that form, so the pointer and the size
// have to change together.
void Animator::SetSpeed(float speed)
{
    // A speed that is not a number would reach every step of the state
    // machines and the avatar as NaN: it counts as no speed.
    if (!std::isfinite(speed))
    {
        WarningString("Animator.speed: a speed that is not a finite number is taken as 0");
        speed = 0.0f;
    }
    // Offline there are no recorded frames to run back through, so a negative speed becomes 0.
    if (m_RecorderMode == kRecorderOffline && !(speed > 0.0f))
        speed = 0.0f;
    m_Speed = speed;
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr)
    {
        if (kinetra::animation::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory())
            memory->m_InPlayback = m_RecorderMode == kRecorderRecord && speed < 0.0f;
        if (kinetra::animation::ControllerInput* input = m_ControllerPlayable->GetControllerInput())
            input->m_Speed = speed;
    }
}

bool Animator::IsPlayingBack() const
{
    // Covers both explicit playback and a recording run backward by a negative speed;
    // IsAutoPlayingBack singles out the second.
    return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f);
}

bool Animator::IsAutoPlayingBack() const
{
    return m_RecorderMode == kRecorderRecord && m_Speed < 0.0f;
}

void Animator::StartRecording(int frameCount)
{
    if (!m_AvatarDataSet.m_IsValid)
        return;
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr)
        PrepareForPlayback();
    // Tested before Init, so a recording that is being played back is not reset by this call.
    if (m_RecorderMode == kRecorderPlayback)
        return;
    m_Recorder.Init(frameCount);
    m_RecorderMode = kRecorderRecord;
}

void Animator::StopRecording()
{
    m_RecorderMode = kRecorderOffline;
}

void Animator::StartPlayback()
{
    // A running recording has to be stopped first; until then the call changes nothing.
    if (m_RecorderMode == kRecorderRecord)
        return;
    m_RecorderMode = kRecorderPlayback;
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr)
        if (kinetra::animation::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory())
            memory->m_InPlayback = true;
}

void Animator::StopPlayback()
{
    m_RecorderMode = kRecorderOffline;
    // A negative speed is only meaningful with a recording behind it, so it is raised to 0 on the
    // way back to offline.
    m_Speed = std::max(m_Speed, 0.0f);
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr)
        if (kinetra::animation::ControllerMemory* memory = m_ControllerPlayable->GetControllerMemory())
            memory->m_InPlayback = false;
}

// The answer is -1 outside playback mode, since 0 is a valid playback time.
float Animator::GetPlaybackTime() const
{
    return m_RecorderMode == kRecorderPlayback ? m_PlaybackTime : -1.0f;
}

void Animator::SetPlaybackTime(float time)
{
    if (m_RecorderMode == kRecorderPlayback)
        SetPlaybackTimeInternal(time);
}

void Animator::Record(float deltaTime)
{
    // A negative speed is running the recording back, so nothing is captured then. The step is
    // stored in scaled time: speed 2 with a deltaTime of 0.02 records 0.04.
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr && m_RecorderMode == kRecorderRecord && m_Speed >= 0.0f &&
        m_AvatarDataSet.m_IsValid)
        m_Recorder.RecordFrame(m_Speed * deltaTime, m_AvatarDataSet.m_AvatarMemory, m_ControllerPlayable->GetControllerMemory());
}

void Animator::PrepareForPlayback()
{
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr || !m_AvatarDataSet.m_IsValid)
        return;
    AvatarDataSet& set = m_AvatarDataSet;
    // Size 0 means the memory is not yet one block of known size. Once it is, the conversion is
    // skipped, so calling this repeatedly costs little.
    if (set.m_AvatarMemoryBlobSize == 0)
    {
        uint32_t size = 0;
        kinetra::animation::AvatarMemory* copy = kinetra::CopyBlob(*set.m_AvatarMemory, set.m_Allocator, size);
        if (copy != nullptr)
        {
            // The old memory is destroyed only after the copy has succeeded, so a failed
            // allocation leaves the data set as it was.
            kinetra::animation::DestroyAvatarMemory(set.m_AvatarMemory, set.m_Allocator);
            set.m_AvatarMemory = copy;
            set.m_AvatarMemoryBlobSize = size;
        }
    }
    m_ControllerPlayable->PrepareForPlayback(m_Allocator);
}

void Animator::SetPlaybackTimeInternal(float time)
{
    kinetra::animation::AvatarMemory* avatarFrame = nullptr;
    kinetra::animation::ControllerMemory* controllerFrame = nullptr;
    const float frameTime = m_Recorder.PlayFrame(time, avatarFrame, controllerFrame);
    if (avatarFrame == nullptr || !m_AvatarDataSet.m_IsValid)
    {
        m_PlaybackDeltaTime = 0.0f;
        m_PlaybackTime = 0.0f;
        return;
    }
    PrepareForPlayback();
    m_PlaybackTime = time;
    AvatarDataSet& set = m_AvatarDataSet;
    uint32_t needed = 0;
    kinetra::animation::AvatarMemory* copy = nullptr;
    if (set.m_AvatarMemoryBlobSize != 0)
    {
        // Lays the frame over the existing block, so no allocation is needed as long as it fits. A
        // null copy sends it to the slower path below.
        kinetra::memory::InPlaceAllocator inPlace(set.m_AvatarMemory, set.m_AvatarMemoryBlobSize);
        copy = kinetra::CopyBlob(*avatarFrame, inPlace, needed);
    }
    if (copy == nullptr)
    {
        // The frame does not fit the current block: a new block of its size.
        if (set.m_AvatarMemoryBlobSize != 0)
            set.m_Allocator.Deallocate(set.m_AvatarMemory);
        else
            kinetra::animation::DestroyAvatarMemory(set.m_AvatarMemory, set.m_Allocator);
        // Cleared together, so no stale size describes a freed block while the new one is being
        // made.
        set.m_AvatarMemory = nullptr;
        set.m_AvatarMemoryBlobSize = 0;
        copy = kinetra::CopyBlob(*avatarFrame, set.m_Allocator, needed);
        if (copy == nullptr)
        {
            // Nothing to stand on: a fresh memory keeps the data set whole.
            set.m_AvatarMemory = kinetra::animation::CreateAvatarMemory(set.m_AvatarConstant, set.m_Allocator);
            m_PlaybackDeltaTime = 0.0f;
            m_PlaybackTime = 0.0f;
            if (set.m_AvatarMemory == nullptr)
                set.m_IsValid = false;
            return;
        }
    }
    set.m_AvatarMemory = copy;
    set.m_AvatarMemoryBlobSize = needed;
    // The recorder returns the time of the frame it found, which can differ from the time asked
    // for. Asking for 1.25 and getting the frame at 1.20 leaves 0.05 to evaluate on top of it.
    m_PlaybackDeltaTime = time - frameTime;
    if (m_ControllerPlayable != nullptr && controllerFrame != nullptr)
        m_ControllerPlayable->SetRecorderData(controllerFrame, m_Allocator);
}
