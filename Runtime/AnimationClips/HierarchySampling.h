// Putting a clip or an avatar onto a live Transform hierarchy outside the
// animation update: sampling one clip once, path hashes (the CRC-32 of the
// names below a root joined with "/", 0 for the root itself), and finding the
// Transform that plays an avatar skeleton's root.
#pragma once

#include <cstdint>
#include <vector>

class AnimationClip;
class Transform;
namespace Vezod
{
class GameObject;
}
namespace kinetra
{
namespace skeleton
{
struct Skeleton;
}

// A running CRC-32: a fresh register holds 0xFFFFFFFF, the checksum of what
// was fed is its complement.
struct crc32
{
    uint32_t m_Register = 0xFFFFFFFFu;

    void process_bytes(const void* bytes, size_t length);
    uint32_t checksum() const { return ~m_Register; }
};
}  // namespace kinetra

// Poses the object with the clip at the time: through its Animator when that
// samples the clip, else by binding the clip's legacy curves anew and writing
// their values at the wrapped time.
void SampleAnimation(Vezod::GameObject& object, AnimationClip& clip, float time, int wrapMode);

// The register after the separator (unless the register is still fresh) and
// the name.
kinetra::crc32 AppendPathToHash(const kinetra::crc32& parent, const char* name);
// The child whose path hash is id, probing from child start round the list;
// found receives its register.
Transform* FindChildWithID(Transform* parent, const kinetra::crc32& parentRegister, uint32_t id, kinetra::crc32& found, int start);
// How many skeleton nodes below node are mirrored by path under transform.
int HiearchyMatches(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, int node, const kinetra::crc32& parentRegister);
// How many direct children of transform carry a skeleton node's name id.
int HiearchyMatchesOpt(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, const uint32_t* nameIDs);
void BuildTransformList(Transform& root, std::vector<Transform*>& list);
// The best match of the skeleton under root (root included), or null.
Transform* FindAvatarRoot(const kinetra::skeleton::Skeleton* skeleton, const uint32_t* nameIDs, Transform& root, bool hasTransformHierarchy);
