// The humanoid catalogue scripts and tools see: one numbering of every human
// bone (24 body bones, then 15 finger bones of the left hand and 15 of the
// right) and of every muscle (52 body muscles, then 20 per hand), their
// names, each bone's parent, the required bones, the conversions between
// bones and muscles, the default muscle limits, and the lookup of a bone's
// node in a given avatar. The runtime keeps body and hands apart; this
// numbering concatenates them.
//
// The name tables are built by InitializeClass and destroyed by CleanupClass;
// every other lookup is constant data and may be called from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Avatar;
namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
}

class HumanTrait
{
public:
    enum
    {
        kBodyBoneCount = 24,
        kFingerBoneCount = 15,
        kBoneCount = kBodyBoneCount + 2 * kFingerBoneCount,
        kBodyMuscleCount = 52,
        kFingerMuscleCount = 20,
        kMuscleCount = kBodyMuscleCount + 2 * kFingerMuscleCount,
        kFirstLeftFingerBone = kBodyBoneCount,
        kFirstRightFingerBone = kBodyBoneCount + kFingerBoneCount,
        kFirstLeftFingerMuscle = kBodyMuscleCount,
        kFirstRightFingerMuscle = kBodyMuscleCount + kFingerMuscleCount
    };

    static void InitializeClass();
    static void CleanupClass();

    // Copies of the whole tables (empty before InitializeClass).
    static std::vector<std::string> GetMuscleName();
    static std::vector<std::string> GetBoneName();

    struct Body
    {
        static int GetBoneCount() { return kBodyBoneCount; }
        static int GetMuscleCount() { return kBodyMuscleCount; }
        static std::string GetBoneName(int bone);
        static std::string GetMuscleName(int muscle);
    };
    struct LeftFinger
    {
        static int GetBoneCount() { return kFingerBoneCount; }
        static int GetMuscleCount() { return kFingerMuscleCount; }
        static bool IsLeftHand() { return true; }
        static std::string GetBoneName(int bone) { return GetFingerName(bone, true); }
        static std::string GetMuscleName(int muscle) { return GetFingerMuscleName(muscle, true); }
    };
    struct RightFinger
    {
        static int GetBoneCount() { return kFingerBoneCount; }
        static int GetMuscleCount() { return kFingerMuscleCount; }
        static bool IsLeftHand() { return false; }
        static std::string GetBoneName(int bone) { return GetFingerName(bone, false); }
        static std::string GetMuscleName(int muscle) { return GetFingerMuscleName(muscle, false); }
    };

    // "Left " or "Right ", then finger and phalange (or degree of freedom);
    // only the prefix, with its blank, outside the hand's range.
    static std::string GetFingerName(int bone, bool left);
    static std::string GetFingerMuscleName(int muscle, bool left);

    static bool RequiredBone(int bone);
    static int RequiredBoneCount();
    static int GetParent(int bone);
    static int BoneFromMuscle(int muscle);
    static int MuscleFromBone(int bone, int axis);

    // The node of the bone in the avatar's human skeleton, or -1 (no blob, no
    // human, no such hand or the bone missing).
    static int GetBoneId(const kinetra::animation::AvatarConstant* avatar, int bone);
    static int GetBoneId(const Avatar& avatar, int bone);
    static bool HasCollider(const Avatar& avatar, int bone);
    static int GetColliderId(const Avatar& avatar, int bone);

    // Degrees; 0 outside the muscles.
    static float GetMuscleDefaultMin(int muscle);
    static float GetMuscleDefaultMax(int muscle);

private:
    static std::vector<std::string>* m_MuscleName;
    static std::vector<std::string>* m_BoneName;
};
