// The avatar asset's own stored fields after its name: the blob's byte size,
// the blob (an avatar constant read into the asset's chained allocator) and
// the table from Transform path hashes to paths. One field list for every
// transfer kind, templated on the record so that the asset and the fuzzer run
// the same code.
//
// A blob that has been read is made consistent and checked before anything
// binds it: a humanoid whose index from its skeleton onto the avatar skeleton
// has the wrong length gets the index rebuilt, and a blob whose indices leave
// their arrays is refused with one error naming the avatar. A table that
// stores a key twice keeps the key's first path.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include "Runtime/AnimationRuntime/Avatar/AvatarConstant.h"
#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"

class ProxyTransfer;
class RemapPPtrTransfer;
template<bool kSwap>
class StreamedBinaryWrite;

namespace AvatarStoredForm
{
// Rebuilds a humanoid's human-to-avatar index when its length is not the human
// skeleton's node count, from the avatar's allocator (zero-filled, then by node
// identifiers). True when it had to. Skeletons whose identifiers are missing
// leave the index as it is, for the check to refuse.
inline bool RebuildHumanIndex(kinetra::animation::AvatarConstant& constant, kinetra::memory::Allocator& alloc)
{
    if (!constant.IsHuman())
        return false;
    const kinetra::skeleton::Skeleton* human = constant.m_Human.Get()->m_Skeleton.Get();
    const kinetra::skeleton::Skeleton* avatar = constant.m_AvatarSkeleton.Get();
    if (constant.m_HumanSkeletonIndexCount == human->m_Count)
        return false;
    if (avatar == nullptr || human->m_ID.IsNull() || (avatar->m_Count > 0 && avatar->m_ID.IsNull()))
        return false;
    void* block = alloc.Allocate(sizeof(int32_t) * human->m_Count, 4);
    if (block == nullptr)
        return false;
    std::memset(block, 0, sizeof(int32_t) * human->m_Count);
    int32_t* index = static_cast<int32_t*>(block);
    kinetra::skeleton::SkeletonBuildIndexArray(index, human, avatar);
    constant.m_HumanSkeletonIndexArray.Set(index);
    constant.m_HumanSkeletonIndexCount = human->m_Count;
    return true;
}

template<class TransferFunction>
constexpr bool IsReadingKind()
{
    return !std::is_same<TransferFunction, ProxyTransfer>::value && !std::is_same<TransferFunction, RemapPPtrTransfer>::value &&
           !std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value &&
           !std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value;
}

// The record has m_Allocator (a ChainedAllocator), m_Avatar, m_AvatarSize and
// m_TOS (a map from uint32 to string). name names the avatar in the error.
template<class TransferFunction, class Record>
void TransferAvatarFields(TransferFunction& transfer, Record& avatar, const char* name)
{
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        // The blob and the table hold no object references.
        return;
    }
    else
    {
        void* userData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&avatar.m_Allocator));
        TransferBlobSerialize(avatar.m_Avatar, "m_Avatar", avatar.m_AvatarSize, "m_AvatarSize", transfer);
        transfer.SetUserData(userData);
        transfer.Transfer(avatar.m_TOS, "m_TOS");
        if constexpr (IsReadingKind<TransferFunction>())
        {
            if (avatar.m_Avatar != nullptr)
            {
                RebuildHumanIndex(*avatar.m_Avatar, avatar.m_Allocator);
                kinetra::animation::CheckAvatarConstant(*avatar.m_Avatar, name);
            }
        }
    }
}
}  // namespace AvatarStoredForm
