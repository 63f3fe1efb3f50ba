// The avatar asset (class 90): one avatar constant blob in the asset's own
// chained allocator, the table from Transform path hashes to the paths the
// blob's skeleton identifiers stand for, and the users (the Animators bound
// to it) told when the blob changes. Filled by loading or by SetAsset (the
// avatar builder); the script-facing queries take HumanTrait bone and muscle
// numbers and answer neutral values for an empty or non-human avatar.
//
// The human edits change the blob in place and send no message: Animators
// read the blob from their evaluation jobs, so the edits are made from the
// main thread between frames.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

class MessageIdentifier;
namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
}
namespace math
{
struct Axes;
}

class Avatar : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::map<uint32_t, std::string> TOS;

    Avatar(MemLabelId label, ObjectCreationMode mode);
    ~Avatar() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void CheckConsistency() override;

    // Replaces the blob by a copy of constant (the old blocks are freed first)
    // and the table by a copy of tos (unless tos is this avatar's own), then
    // tells the users.
    void SetAsset(const kinetra::animation::AvatarConstant* constant, const TOS& tos);
    const kinetra::animation::AvatarConstant* GetAsset() const { return m_Stored.m_Avatar; }
    kinetra::animation::AvatarConstant* GetAsset() { return m_Stored.m_Avatar; }
    const TOS& GetTOS() const { return m_Stored.m_TOS; }
    uint32_t GetAvatarSize() const { return m_Stored.m_AvatarSize; }
    // Where every byte of the blob lives.
    const kinetra::memory::ChainedAllocator& GetAllocator() const { return m_Stored.m_Allocator; }

    bool IsValid() const { return m_Stored.m_Avatar != nullptr; }
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;

    // 0 arm twist, 1 forearm twist, 2 upper-leg twist, 3 leg twist, 4 arm
    // stretch, 5 leg stretch, 6 feet spacing; others change nothing.
    void SetParameter(int index, float value);
    // Degrees; only the component of the axis the muscle drives changes.
    void SetMuscleMinMax(int muscle, float min, float max);
    float GetAxisLength(int bone) const;
    Quaternionf GetPreRotation(int bone) const;
    Quaternionf GetPostRotation(int bone) const;
    Vector3f GetLimitSign(int bone) const;
    // The bone's global rotation with its twist dropped, in its post frame.
    Quaternionf GetZYPostQ(int bone, const Quaternionf& parentRotation, const Quaternionf& rotation) const;
    // The rotation three normalised degrees of freedom give relative to the
    // bone's axes, composed twist-then-swing whatever the axes' own type.
    Quaternionf GetZYRoll(int bone, const Vector3f& dof) const;

    void NotifyObjectUsers(const MessageIdentifier& message);
    UserList& GetObjectUsers() { return m_ObjectUsers; }

private:
    // The axes record of a HumanTrait bone, or null.
    const math::Axes* BoneAxes(int bone) const;
    math::Axes* BoneAxes(int bone);

    // What the stored form reads and writes (AvatarStoredForm.h): every byte
    // of the blob lives in the allocator and is released only as a whole.
    struct Stored
    {
        kinetra::memory::ChainedAllocator m_Allocator{kinetra::memory::ChainedAllocator::kDefaultBlockSize};
        kinetra::animation::AvatarConstant* m_Avatar = nullptr;
        TOS m_TOS;
        uint32_t m_AvatarSize = 0;
    };
    Stored m_Stored;
    UserList m_ObjectUsers;
};
