/*
 * Builds a small avatar and a small scene in memory, puts them through the engine's transfer, copy
 * and hierarchy code, and compares what comes back with figures known beforehand. In the blob step
 * one avatar goes to bytes in both byte orders, back through strict and tolerant readers, and then
 * through a blob copy, with a one-line text description as the measure of sameness. The hierarchy
 * step depends on its order: the avatar is taken from the bones before the mesh object joins them,
 * and restoring the hierarchy relies on that avatar. Both steps add their failures to one shared
 * counter, which decides the return value at the end.
 */
#include "Tools/AnimTool/AvatarTool.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/AnimationState.h"
#include "Runtime/AnimationClips/HierarchyOptimization.h"
#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Avatar/AvatarObjects.h"
#include "Runtime/AnimationRuntime/Memory/CopyBlob.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
using kinetra::animation::AvatarConstant;

// Hashes the characters without the terminating zero, so the empty path is a CRC over no bytes.
// Skeleton ids and mesh bone hashes both come from here, which is what lets a bone be matched to a
// skeleton node by number.
uint32_t PathHash(const char* path)
{
    return CRCDone(CRCFeed(CRCBegin(), path, std::strlen(path)));
}
using namespace kinetra;

// Shared by both steps and not reset between them, so the total covers the whole run.
int s_Failures = 0;

// Counts a failure and returns normally, so one failed check does not stop the ones after it.
void Check(bool condition, const std::string& what)
{
    std::printf("  %s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++s_Failures;
}

// The avatar asset's blob field on its own: a size and the root, in a chain.
struct StoredAvatar
{
    // Handed to the transfer as its user data unless `links` is set. Whatever a read takes from
    // here goes away with this object, so a `root` obtained by reading must not be used after it.
    memory::ChainedAllocator allocator{4096};
    // When set, what the transfer links into the blob comes from here
    // instead (a writer links default records for absent parts, such as a
    // generic avatar's human, into the avatar it writes).
    memory::Allocator* links = nullptr;
    // Not freed by this struct. Write points it at the caller's avatar, a read fills it in, and
    // Read takes a null left here as a failed read.
    AvatarConstant* root = nullptr;
    uint32_t size = 0;

    static const char* GetTypeString() { return "Avatar"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The previous user data is put back after the blob, so the transfer leaves this method as
        // it came in.
        void* userData = transfer.GetUserData();
        // Both choices become memory::Allocator* before they are stored. User data is an untyped
        // pointer, so it has to be read back as exactly the type that went in.
        transfer.SetUserData(links != nullptr ? links : static_cast<memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_Avatar", size, "m_AvatarSize", transfer);
        transfer.SetUserData(userData);
    }
};

// `links` must outlive the avatar: the records the writer links into it
// come from there.
template<bool kSwap>
dynamic_array<uint8_t> Write(AvatarConstant& avatar, memory::Allocator& links)
{
    // Borrows the caller's avatar for the length of the transfer. The same Transfer method serves
    // writing and reading, so the field order in the bytes cannot differ between the two.
    StoredAvatar stored;
    stored.links = &links;
    stored.root = &avatar;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<kSwap> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    stored.Transfer(writer);
    // The writer works through a cache, so it has to be completed before `bytes` is handed back as
    // the finished result.
    writer.GetCachedWriter().CompleteWriting();
    stored.root = nullptr;
    return bytes;
}

// Succeeds when the reader stayed inside the buffer and also produced a root. `kSwap` has to match
// the one the bytes were written with, and `stored` has to live as long as the avatar read into it
// is used.
template<bool kSwap>
bool Read(dynamic_array<uint8_t>& bytes, StoredAvatar& stored)
{
    MemoryCacheReader cacher(bytes);
    StreamedBinaryRead<kSwap> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    stored.Transfer(reader);
    reader.GetCachedReader().End();
    return !reader.GetCachedReader().IsOutOfBounds() && stored.root != nullptr;
}

// The tolerant reader over the avatar's own tree claiming a stored version.
void ReadTolerant(dynamic_array<uint8_t>& bytes, int version, StoredAvatar& stored)
{
    // The tree describes the layout that SafeBinaryRead takes the bytes to have. It is made by
    // running Transfer on an empty object, whose values do not matter because the proxy is there
    // to record the fields.
    TypeTree tree(kMemTempAlloc);
    {
        StoredAvatar shape;
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &shape, sizeof(shape));
        proxy.BeginTransfer("Base", "Avatar", nullptr, kNoTransferFlags);
        shape.Transfer(proxy);
        proxy.EndTransfer();
    }
    // Relabels the avatar field alone; the bytes stay in the layout they were written with.
    // Claiming version 1 or 2 therefore sends today's data down the upgrade path, with no old file
    // needed.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), "m_Avatar") == 0)
            tree.GetNode(child).m_Version = int16_t(version);
    MemoryCacheReader cacher(bytes);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    // The name and type match the pair given to the proxy above, so the reader starts at the node
    // the tree was built from.
    reader.BeginTransfer("Base", "Avatar", nullptr, false);
    stored.Transfer(reader);
    reader.EndTransfer();
}

// Serves as the measure of equality too: two avatars count as the same here when these texts
// match. A field that is not printed is not compared, so a new field needs a place in the format
// to be covered. An avatar without a skeleton reads as 0 nodes.
std::string Describe(const AvatarConstant& a)
{
    char text[256];
    const skeleton::Skeleton* s = a.m_AvatarSkeleton.Get();
    std::snprintf(text, sizeof(text), "%u nodes, humanoid %s, human index %u, reverse %u, root-motion bone %d, root-motion index %u",
                  s != nullptr ? s->m_Count : 0u, a.IsHuman() ? "yes" : "no", a.m_HumanSkeletonIndexCount, a.m_HumanSkeletonReverseIndexCount,
                  a.m_RootMotionBoneIndex, a.m_RootMotionSkeletonIndexCount);
    return text;
}

// A model skeleton root -> Hips -> Spine -> Head, ids their path hashes,
// poses along y; with human, a human skeleton of Hips and Spine.
struct Rig
{
    // Also used by StepBlobs for the avatars and their copies, so those have to be released before
    // the rig goes.
    memory::KinetraAllocator alloc{kMemAnimation};
    skeleton::Skeleton* model = nullptr;
    skeleton::SkeletonPose* pose = nullptr;
    skeleton::Skeleton* humanSkeleton = nullptr;
    skeleton::SkeletonPose* humanPose = nullptr;
    human::Human* human = nullptr;

    Rig()
    {
        const char* paths[4] = {"", "Hips", "Hips/Spine", "Hips/Spine/Head"};
        model = skeleton::CreateSkeleton(4, 0, alloc);
        pose = skeleton::CreateSkeletonPose(model, alloc);
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Makes a straight chain: node 0 gets parent -1 and is the root, node 1 gets 0, node 2
            // gets 1 and node 3 gets 2.
            model->m_Node[i].m_ParentId = int32_t(i) - 1;
            model->m_ID[i] = PathHash(paths[i]);
            // Local offsets: the root stays at 0 and each of the three bones adds 0.5 in y, which
            // adds up to 1.5 at Head.
            pose->m_X[i].t = math::float4Make(0.0f, i == 0 ? 0.0f : 0.5f, 0.0f, 0.0f);
        }
        humanSkeleton = skeleton::CreateSkeleton(2, 0, alloc);
        humanSkeleton->m_Node[1].m_ParentId = 0;
        // The human nodes carry the ids of model nodes 1 and 2, so Hips and Spine can be found in
        // the model although their indices differ.
        humanSkeleton->m_ID[0] = model->m_ID[1];
        humanSkeleton->m_ID[1] = model->m_ID[2];
        humanPose = skeleton::CreateSkeletonPose(humanSkeleton, alloc);
        human = human::CreateHuman(humanSkeleton, humanPose, 0, 0, alloc);
        // These are indices into the two-node human skeleton, not the model: Hips is 0 here but 1
        // in the model.
        human->m_HumanBoneIndex[human::kHips] = 0;
        human->m_HumanBoneIndex[human::kSpine] = 1;
    }
    // Runs against the order of creation, so the human goes before the pose and skeleton it was
    // made from, and each pose before its skeleton.
    ~Rig()
    {
        human::DestroyHuman(human, alloc);
        skeleton::DestroySkeletonPose(humanPose, alloc);
        skeleton::DestroySkeleton(humanSkeleton, alloc);
        skeleton::DestroySkeletonPose(pose, alloc);
        skeleton::DestroySkeleton(model, alloc);
    }
};

// Takes a generic and a humanoid avatar through the same sequence: validate, write, read, upgrade,
// copy. Validating first separates a badly built avatar from one damaged on the way.
void StepBlobs()
{
    std::printf("== avatar blobs\n");
    Rig rig;
    // Declared outside the loop because the writer links records from here into the avatars, which
    // are in use until they are destroyed at the end.
    memory::ChainedAllocator writerLinks{4096};
    // The two avatars are opposites. This one has no human and gets the model with node 0 for root
    // motion; the humanoid one gets a human, no root-motion skeleton and -1.
    AvatarConstant* generic = animation::CreateAvatarConstant(rig.model, rig.pose, rig.pose, nullptr, rig.model, 0, math::xform(), rig.alloc);
    AvatarConstant* humanoid =
        animation::CreateAvatarConstant(rig.model, rig.pose, rig.pose, rig.human, nullptr, -1, math::xform(), rig.alloc);
    BlobSize host(false, true), narrow(false, false);
    animation::AvatarMemory memory;
    std::printf("  sizes: avatar %zu (4-byte pointers %zu), human %zu (%zu), avatar memory %zu\n", host.SizeOf(*generic),
                narrow.SizeOf(*generic), host.SizeOf(*rig.human), narrow.SizeOf(*rig.human), host.SizeOf(memory));
    const struct
    {
        const char* name;
        AvatarConstant* avatar;
    } avatars[2] = {{"generic", generic}, {"humanoid", humanoid}};
    for (const auto& entry : avatars)
    {
        AvatarConstant& avatar = *entry.avatar;
        std::printf("  %s: %s\n", entry.name, Describe(avatar).c_str());
        Check(animation::CheckAvatarConstant(avatar, entry.name), std::string(entry.name) + " validates as built");
        dynamic_array<uint8_t> native = Write<false>(avatar, writerLinks);
        dynamic_array<uint8_t> swapped = Write<true>(avatar, writerLinks);
        // Each holds its own allocator, so the three avatars read stay valid until the end of this
        // pass. `fromNative` is still needed below as the source of the copies.
        StoredAvatar fromNative, fromSwapped, tolerant;
        Check(Read<false>(native, fromNative) && Read<true>(swapped, fromSwapped), std::string(entry.name) + ": both streamed readers read " +
                                                                                      std::to_string(native.size()) + " bytes");
        // Claims version 3 and is expected to describe the same avatar as the strict readers.
        // Versions 1 and 2 are claimed over the same bytes further down, where the result is
        // printed and has to validate but is not compared.
        ReadTolerant(native, 3, tolerant);
        Check(tolerant.root != nullptr && Describe(*tolerant.root) == Describe(avatar) && Describe(*fromSwapped.root) == Describe(avatar) &&
                  Describe(*fromNative.root) == Describe(avatar),
              std::string(entry.name) + ": every kind reads the same avatar");
        for (int version : {1, 2})
        {
            StoredAvatar old;
            ReadTolerant(native, version, old);
            std::printf("  %s stored at version %d: %s\n", entry.name, version, Describe(*old.root).c_str());
            Check(animation::CheckAvatarConstant(*old.root, entry.name), std::string(entry.name) + ": the upgrade of version " +
                                                                              std::to_string(version) + " validates");
        }
        uint32_t size = 0, size2 = 0;
        AvatarConstant* copy = CopyBlob(*fromNative.root, rig.alloc, size);
        AvatarConstant* copy2 = CopyBlob(*fromNative.root, rig.alloc, size2);
        std::printf("  %s copy: %u bytes, skeleton at offset %lld, human at %lld\n", entry.name, size,
                    (long long)copy->m_AvatarSkeleton.GetOffset(), (long long)copy->m_Human.GetOffset() + 36);
        // The copies lie at different addresses, so they can match byte for byte only if their
        // links are stored as offsets, not addresses, and if padding is filled the same way each
        // time.
        Check(size == size2 && std::memcmp(copy, copy2, size) == 0, std::string(entry.name) + ": two copies are byte-identical");
        Check(animation::CheckAvatarConstant(*copy, entry.name) && Describe(*copy) == Describe(avatar),
              std::string(entry.name) + ": the copy validates and reads the same");
        // A copy is one block, so a single Deallocate releases it with its nested parts. The
        // avatars built piece by piece need DestroyAvatarConstant instead.
        rig.alloc.Deallocate(copy);
        rig.alloc.Deallocate(copy2);
    }
    // Has to come before `rig` leaves scope, since the avatars were made from its skeletons and
    // its allocator.
    animation::DestroyAvatarConstant(humanoid, rig.alloc);
    animation::DestroyAvatarConstant(generic, rig.alloc);
}

void StepHierarchy()
{
    std::printf("== avatar root, optimisation, sampling\n");
    AnimationScene scene;
    Vezod::GameObject& root = scene.MakeObject("Character");
    Vezod::GameObject& armature = scene.MakeObject("Armature", &root);
    Vezod::GameObject& hips = scene.MakeObject("Hips", &armature, Vector3f(0, 1, 0));
    Vezod::GameObject& spine = scene.MakeObject("Spine", &hips, Vector3f(0, 0.5f, 0));
    // 45 degrees about z (sin and cos of 22.5 degrees). Head's offset of 0.5 turns into (-0.3536,
    // 0.3536), which puts it at about (-0.3536, 1.8536, 0) under Armature. With x away from zero,
    // a rotation lost during optimisation shows up in the position check.
    QueryTransform(spine)->SetLocalRotation(Quaternionf(0.0f, 0.0f, 0.3826834f, 0.9238795f));
    Vezod::GameObject& head = scene.MakeObject("Head", &spine, Vector3f(0, 0.5f, 0));
    // The Animator's generic avatar is Armature's hierarchy before the body
    // joins it.
    Animator& animator = scene.AddGenericAnimator(armature);
    Vezod::GameObject* body = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
    QueryTransform(*body)->SetParent(QueryTransform(armature), Transform::kKeepLocalValues);
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(body->QueryComponentExactTypeImplementation(kSkinnedMeshRendererClassID));
    // Produced directly and not through the scene, which is why this function destroys it by hand
    // at the end.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Paths start below Armature, where the Animator sits, so they hash to the same ids as the
    // avatar's nodes. "Armature/Hips" would match none of them.
    const uint32_t boneHashes[3] = {PathHash("Hips"), PathHash("Hips/Spine"), PathHash("Hips/Spine/Head")};
    mesh->SetBoneNameHashes(boneHashes, 3);
    mesh->SetRootBoneNameHash(boneHashes[0]);
    renderer->SetMesh(mesh);
    renderer->SetRootBone(PPtr<Transform>(QueryTransform(hips)));

    const kinetra::skeleton::Skeleton* skeleton = animator.GetAvatarConstant()->m_AvatarSkeleton.Get();
    // The search starts one level too high on purpose: Character is passed in, and Armature is the
    // object whose children fit the avatar's paths.
    Transform* found = FindAvatarRoot(skeleton, animator.GetAvatarConstant()->m_SkeletonNameIDArray.Get(), *QueryTransform(root), true);
    std::printf("  avatar root: %s\n", found != nullptr ? found->GetName() : "none");
    Check(found == QueryTransform(armature), "the avatar root is Armature, not the character");
    // The Animator sits on Armature: its exposed Transforms end up there.

    const Vector3f headWorld = QueryTransform(head)->GetPosition();
    const std::string exposed[1] = {"Hips/Spine/Head"};
    OptimizeTransformHierarchy(armature, exposed, 1);
    Transform& armatureTransform = *QueryTransform(armature);
    std::printf("  optimised: Armature has %d children, Head under %s\n", armatureTransform.GetChildrenCount(),
                QueryTransform(head)->GetParent()->GetName());
    const Vector3f moved = QueryTransform(head)->GetPosition();
    Check(!animator.GetHasTransformHierarchy() && QueryTransform(head)->GetParent() == &armatureTransform &&
              std::fabs(moved.x - headWorld.x) < 1e-5f && std::fabs(moved.y - headWorld.y) < 1e-5f,
          "Head is exposed under the avatar root with its world position");
    Check(renderer->GetBones().empty() && static_cast<Transform*>(renderer->GetRootBone()) == nullptr,
          "the skinned mesh lost its bones");
    DeoptimizeTransformHierarchy(armature);
    // Looked up by path because the bones between Armature and Head are rebuilt. The earlier
    // `hips` and `spine` references must not be used past the optimisation; `head` stays good
    // because it was exposed.
    Transform* restoredSpine = FindRelativeTransformWithPath(armatureTransform, "Hips/Spine");
    std::printf("  restored: Hips/Spine/Head %s, %zu bones bound\n",
                FindRelativeTransformWithPath(armatureTransform, "Hips/Spine/Head") == QueryTransform(head) ? "re-used" : "missing",
                renderer->GetBones().size());
    // Bone order follows the mesh's hashes, so index 1 has to be the rebuilt "Hips/Spine".
    Check(animator.GetHasTransformHierarchy() && restoredSpine != nullptr && renderer->GetBones().size() == 3 &&
              static_cast<Transform*>(renderer->GetBones()[1]) == restoredSpine,
          "the bones are rebuilt from the avatar and bound again");

    AnimationClip& clip = scene.MakeClip("Nod", kWrapModeLoop);
    const Vector3f slope(0, 1, 0);
    // The path starts at Armature because sampling begins at Character. The slope of 1 equals (3 -
    // 1) / 2, so the curve is a straight line: 2.5 wraps to 0.5 in the 2-second loop and gives y =
    // 1 + 0.5 = 1.5.
    AddPositionCurve(clip, "Armature/Hips", {MakeKey(0.0f, Vector3f(0, 1, 0), slope, slope), MakeKey(2.0f, Vector3f(0, 3, 0), slope, slope)});
    SampleAnimation(root, clip, 2.5f, kWrapModeLoop);
    const float y = FindRelativeTransformWithPath(*QueryTransform(root), "Armature/Hips")->GetLocalPosition().y;
    std::printf("  sampled at 2.5 of a 2-second loop: Hips y %.4f\n", y);
    Check(std::fabs(y - 1.5f) < 1e-5f, "the legacy clip is sampled once at the wrapped time");
    // The renderer lets go of the mesh first, so it is not left pointing at a destroyed object.
    renderer->SetMesh(nullptr);
    DestroySingleObject(mesh);
}
}  // namespace

// Runs both steps even if the first has failures, then returns 1 if any check failed and 0
// otherwise.
int RunAvatarTool()
{
    StepBlobs();
    StepHierarchy();
    if (s_Failures != 0)
    {
        std::printf("vezod-animtool avatar: %d checks FAILED\n", s_Failures);
        return 1;
    }
    std::printf("vezod-animtool avatar: ok\n");
    return 0;
}
