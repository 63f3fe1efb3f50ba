// What the animation tests share: a fixture with a scene of the shared
// builder (destroyed after each test), and streamed readers and writers of an
// object's stored form in both byte orders (the tolerant reader over a stored
// layout of the test's own comes from the serialization tests' support).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tools/AnimTool/AnimationScene.h"

#include "Runtime/Objects/Component.h"

// A component with a float and a bool field for curves to bind through the
// type tree; it counts the awakes that tell it its fields were written, and
// the messages a controller or an avatar sends its users.
constexpr ClassIDType kFieldProbeClassID = static_cast<ClassIDType>(318);

class FieldProbe : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(FieldProbe, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    FieldProbe(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Vezod::Component::AwakeFromLoad(mode);
        if (mode != kDefaultAwakeFromLoad)
            return;
        ++awakes;
        if (onAwake)
            onAwake();
    }

    static void InitializeClass();

    float speed = 0.0f;
    bool flag = false;
    int awakes = 0;
    int controllerMessages = 0;
    int avatarMessages = 0;
    // Run at each such awake, as a component's own code would.
    std::function<void()> onAwake;
};

// The engine of the shared builder with the probe class registered first.
void EnsureAnimationTestEngine(bool withCameras = false);

class AnimationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureAnimationTestEngine(); }
    AnimationScene scene;
};

template<bool kSwap>
std::vector<uint8_t> WriteStored(Object& object)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    object.VirtualRedirectTransfer(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

// Reads from an allocation of exactly the bytes; false when the reader went
// beyond them.
template<bool kSwap>
bool ReadStored(const std::vector<uint8_t>& bytes, Object& object)
{
    const auto read = [&](StreamedBinaryRead<kSwap>& transfer) { object.VirtualRedirectTransfer(transfer); };
    return !ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemTempAlloc, read).outOfBounds;
}

class AnimationClip;

// A muscle-clip fixture of the animation runtime's tests, by file name.
std::vector<uint8_t> MuscleClipFixture(const char* name = "muscle-clip-le.bin");
// A clip's stored bytes (native order, as the streamed writer stores them)
// with its default muscle clip replaced by a fixture's (7 curves); bindings
// are those the clip holds, and the clip has no events.
std::vector<uint8_t> SpliceMuscleClip(std::vector<uint8_t> bytes, AnimationClip& clip, const char* fixtureName);
// The same with the muscle clip's stored bytes given (its size word first).
std::vector<uint8_t> SpliceMuscleClipBytes(std::vector<uint8_t> bytes, AnimationClip& clip, const std::vector<uint8_t>& muscleClip);
std::vector<uint8_t> WithFixtureMuscleClip(AnimationClip& clip);
