/*
 * Gives the animation tests an engine that knows a probe component, and puts muscle-clip fixtures
 * into the stored bytes of a clip. The probe's fields go through Transfer, and its message
 * handlers do no more than count what arrives. For the bytes, a clip is written out, the fixture
 * is read from disk, and SpliceMuscleClipBytes swaps it in for the default muscle clip.
 */
#include "Tests/AnimationClips/AnimationTestSupport.h"

#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/AnimationClips/AnimationClip.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(FieldProbe, kObjectClassFlagsNone)

template<class TransferFunction>
void FieldProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(speed, "m_Speed");
    transfer.Transfer(flag, "m_Flag");
    transfer.Align();
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(FieldProbe)

void FieldProbe::InitializeClass()
{
    // The receiver is a void pointer made from an Object pointer, so it goes back through Object
    // before FieldProbe; a direct cast would be wrong if the two addresses differed.
    Vezod::GameObject::RegisterMessageHandler(
        kFieldProbeClassID, kDidModifyAnimatorController,
        [](void* receiver, int, MessageData&) { ++static_cast<FieldProbe*>(static_cast<Object*>(receiver))->controllerMessages; },
        kDidModifyAnimatorController.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(
        kFieldProbeClassID, kDidModifyAvatar,
        [](void* receiver, int, MessageData&) { ++static_cast<FieldProbe*>(static_cast<Object*>(receiver))->avatarMessages; },
        kDidModifyAvatar.parameterClassId);
}

void EnsureAnimationTestEngine(bool withCameras)
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        // Registration happens once per process and has to come before the engine is set up below.
        s_Registered = true;
        RegisterInitializeClassCallback(kFieldProbeClassID, &FieldProbe::RegisterClass, &FieldProbe::InitializeClass, nullptr, nullptr);
    }
    EnsureAnimationEngine(withCameras);
}

std::vector<uint8_t> MuscleClipFixture(const char* name)
{
    std::ifstream file(std::string(VEZOD_ANIMATION_RUNTIME_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The stored size word and a default root of a clip without blob, as its
// writer stores them.
static constexpr size_t kDefaultMuscleClipBytes = 4 + 1872;

std::vector<uint8_t> SpliceMuscleClip(std::vector<uint8_t> bytes, AnimationClip& clip, const char* fixtureName)
{
    return SpliceMuscleClipBytes(std::move(bytes), clip, MuscleClipFixture(fixtureName));
}

std::vector<uint8_t> SpliceMuscleClipBytes(std::vector<uint8_t> bytes, AnimationClip& clip, const std::vector<uint8_t>& fixture)
{
    const size_t bindings = clip.GetBindingConstant().genericBindings.size();
    const size_t tail = 4 + 24 * bindings + 4 + 4;
    // The place is counted from the end: two bindings make a tail of 4 + 48 + 8 = 60 bytes, with
    // the 1876 default bytes just before it. The clip must be the one the bytes were written from,
    // and they must hold at least that much, as the unsigned subtraction would wrap.
    const size_t start = bytes.size() - tail - kDefaultMuscleClipBytes;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.begin() + static_cast<std::ptrdiff_t>(start + kDefaultMuscleClipBytes));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(start), fixture.begin(), fixture.end());
    return bytes;
}

std::vector<uint8_t> WithFixtureMuscleClip(AnimationClip& clip)
{
    return SpliceMuscleClip(WriteStored<false>(clip), clip, "muscle-clip-le.bin");
}
