// Builds an Avatar's blob from a live Transform hierarchy and a description:
// lists the Transforms under a root game object depth first with their paths,
// validates a humanoid description (required bones present, no duplicates, a
// consistent hierarchy), makes the avatar skeleton (one node per listed
// Transform, identified by the CRC-32 of its path) with its poses, and for a
// humanoid the human skeleton with its human, hands, axes, colliders and
// limits; for any other avatar the optional root-motion chain. The blob is
// built in a temporary allocator and reaches the avatar only through
// Avatar::SetAsset, so a failure leaves the avatar as it was and comes back
// as one message.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/AnimationClips/HumanDescription.h"

class Avatar;
class Transform;
namespace Vezod
{
class GameObject;
}
namespace kinetra
{
namespace animation
{
struct AvatarConstant;
}
}

namespace AvatarBuilder
{
enum
{
    // The type the root-motion bone name is required for.
    kAvatarTypeGeneric = 2,
    kAvatarTypeHuman = 3
};

struct Options
{
    Options(int type = kAvatarTypeHuman, bool readFromLocal = false, bool skeletonFilter = true)
        : avatarType(type), readLocalTransform(readFromLocal), useSkeletonFilter(skeletonFilter)
    {
    }
    int avatarType;
    // Start the reference pose from the Transforms' local values.
    bool readLocalTransform;
    // List only the Transforms the description's skeleton names.
    bool useSkeletonFilter;
};

struct NamedTransform
{
    std::string name;
    // Relative to the hierarchy's root: names joined by "/", empty for it.
    std::string path;
    Transform* transform = nullptr;
};
typedef std::vector<NamedTransform> NamedTransforms;
typedef std::map<uint32_t, std::string> TOS;

// An empty string on success, else "AvatarBuilder '<root>': <error>" and the
// avatar unchanged.
std::string BuildAvatar(Avatar& avatar, Vezod::GameObject& root, const HumanDescription& description, const Options& options);
std::string GenerateAvatarMap(Vezod::GameObject& root, NamedTransforms& list, const HumanDescription& description, int avatarType,
                              bool skeletonFilter);
bool IsValidHumanDescription(const HumanDescription& description, std::string& error);
bool IsValidHuman(const HumanDescription& description, const NamedTransforms& list, const Transform& root, std::string& error);

// Appends the Transform and its descendants in depth-first pre-order; with a
// filter only those whose names it holds.
void GetAllChildren(Transform& transform, NamedTransforms& list, const std::vector<std::string>& filter);
// Appends the Transform's ancestors from the hierarchy root down (and the
// Transform itself when asked); with a filter only those it names.
void GetAllParent(Transform& transform, NamedTransforms& list, const std::vector<std::string>& filter, bool includeSelf);
Transform* GetHipsNode(const HumanDescription& description, const NamedTransforms& list);
Transform* GetRootMotionNode(const HumanDescription& description, const NamedTransforms& list);
// The Transform playing a HumanTrait bone, or null.
Transform* GetTransform(int bone, const HumanDescription& description, const NamedTransforms& list,
                        const std::vector<std::string>& boneNames);
// One pass: entries without a listed child whose Transform plays no human
// bone are erased; answers whether anything was.
bool RemoveAllNoneHumanLeaf(NamedTransforms& list, const HumanDescription& description);
// Whether the hierarchy's current local pose matches a humanoid's reference
// pose: one report line per bone beyond 1 mm (and per non-bone node beyond
// 0.05 degrees). True for an avatar without a human.
bool TPoseMatch(const kinetra::animation::AvatarConstant& avatar, const NamedTransforms& list, std::string& positionReport,
                std::string& rotationReport);
}  // namespace AvatarBuilder

// The CRC-32 of the path, entered into the table unless the CRC is present.
uint32_t ProccessString(AvatarBuilder::TOS& tos, const std::string& path);
// The path of the CRC, or an empty string.
std::string FindString(const AvatarBuilder::TOS& tos, uint32_t crc);
// "<source or Entry> -> <destination or Exit>".
std::string BuildTransitionName(const std::string& source, const std::string& destination);
std::string FileName(const std::string& path);
std::string FileNameNoExt(const std::string& path);
