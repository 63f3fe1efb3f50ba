// Finding the avatar's root beside its anchor in the same run: FindAvatarRoot
// of a 47-node skeleton (root, Hips, five chains of nine bones) under a scene
// of 1,047 Transforms (nine 111-Transform props searched before the armature),
// against one depth-first walk of the same Transforms hashing every path with
// the same CRC and matching nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/AnimationClips/HierarchySampling.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
// The counts add up to the 1,047 Transforms: 1 scene root, 9 * (1 + 10 + 10 * 10) = 999 for the
// props, then the armature, Hips and 5 * 9 = 45 bones.
constexpr int kProps = 9;
constexpr int kChains = 5;
constexpr int kChainLength = 9;

// Creation and destruction of the skeleton go through this one allocator. As a function static it
// is there for every fixture.
kinetra::memory::KinetraAllocator& Alloc()
{
    static kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    return alloc;
}

// Builds the hierarchy and a skeleton that matches only the part under the armature. For each
// node, m_ID holds the hash of its path below the armature and names the hash of its own name
// alone; both are indexed by node.
struct AvatarRootFixture
{
    AnimationScene scene;
    Vezod::GameObject* root = nullptr;
    Vezod::GameObject* armature = nullptr;
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    std::vector<uint32_t> names;
    int transforms = 0;

    // Objects are made through here so that the count reported by the benchmarks stays right when
    // the hierarchy changes.
    Vezod::GameObject& Make(const std::string& name, Vezod::GameObject* parent)
    {
        ++transforms;
        return scene.MakeObject(name.c_str(), parent);
    }

    AvatarRootFixture()
    {
        root = &Make("Scene", nullptr);
        for (int p = 0; p < kProps; ++p)
        {
            Vezod::GameObject& prop = Make("Prop" + std::to_string(p), root);
            for (int a = 0; a < 10; ++a)
            {
                Vezod::GameObject& branch = Make("Hips", &prop);  // the same first name as the armature's, to be rejected
                for (int b = 0; b < 10; ++b)
                    Make("Leaf" + std::to_string(b), &branch);
            }
        }
        armature = &Make("Armature", root);
        Vezod::GameObject& hips = Make("Hips", armature);

        // Armature and Hips plus the chains: 2 + 5 * 9 = 47.
        const int nodes = 2 + kChains * kChainLength;
        skeleton = kinetra::skeleton::CreateSkeleton(nodes, 0, Alloc());
        // Entry 0 stays 0 in names and in m_ID, so the armature's own name appears nowhere in the
        // skeleton data and the search has to go by what lies below it.
        names.assign(nodes, 0);
        skeleton->m_Node[0].m_ParentId = -1;
        skeleton->m_ID[0] = 0;
        const kinetra::crc32 hipsHash = AppendPathToHash(kinetra::crc32(), "Hips");
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_ID[1] = hipsHash.checksum();
        // Equal to m_ID[1], since the path to Hips is a single name. The two hashes part ways from
        // the chain bones on.
        names[1] = AppendPathToHash(kinetra::crc32(), "Hips").checksum();
        int node = 2;
        for (int c = 0; c < kChains; ++c)
        {
            Vezod::GameObject* parent = &hips;
            // Every chain starts again from the path and node of Hips. Bone k of chain c gets node
            // 2 + 9 * c + k: the first bone of chain 1 is node 11 with parent 1, and the next is
            // node 12 with parent 11. Parents always come before their children.
            kinetra::crc32 hash = hipsHash;
            int parentNode = 1;
            for (int k = 0; k < kChainLength; ++k, ++node)
            {
                const std::string name = "Chain" + std::to_string(c) + "_" + std::to_string(k);
                parent = &Make(name, parent);
                // Extends the running path by one name, so a bone's hash builds on its parent's
                // without hashing the whole path again.
                hash = AppendPathToHash(hash, name.c_str());
                skeleton->m_Node[node].m_ParentId = parentNode;
                skeleton->m_ID[node] = hash.checksum();
                names[node] = AppendPathToHash(kinetra::crc32(), name.c_str()).checksum();
                parentNode = node;
            }
        }
    }
    ~AvatarRootFixture() { kinetra::skeleton::DestroySkeleton(skeleton, Alloc()); }
};

void BM_FindAvatarRoot1000Transforms(benchmark::State& state)
{
    EnsureAnimationEngine();
    AvatarRootFixture fixture;
    Transform& root = *QueryTransform(*fixture.root);
    Transform* expected = QueryTransform(*fixture.armature);
    // Checked once before timing, so that a search that stops at the wrong Transform, or finds
    // none, is reported as an error and not as a fast result.
    if (FindAvatarRoot(fixture.skeleton, fixture.names.data(), root, true) != expected)
    {
        state.SkipWithError("FindAvatarRoot did not find the armature");
        return;
    }
    for (auto _ : state)
    {
        Transform* found = FindAvatarRoot(fixture.skeleton, fixture.names.data(), root, true);
        benchmark::DoNotOptimize(found);
    }
    state.counters["transforms"] = fixture.transforms;
}
BENCHMARK(BM_FindAvatarRoot1000Transforms);

// Returns the sum of the path hashes of the Transform and everything below it. The sum may wrap,
// which is well defined for unsigned values; it only gives the hashing a result that is used. The
// parent's hash is not modified, so each child extends the same prefix. Recursion goes as deep as
// the hierarchy, here 12 levels from the scene root to the last bone of a chain.
uint32_t PlainWalk(Transform& transform, const kinetra::crc32& hash)
{
    uint32_t sum = hash.checksum();
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform& child = transform.GetChild(c);
        sum += PlainWalk(child, AppendPathToHash(hash, child.GetName()));
    }
    return sum;
}

void BM_FindAvatarRoot1000Transforms_Anchor_CrcWalk(benchmark::State& state)
{
    EnsureAnimationEngine();
    AvatarRootFixture fixture;
    Transform& root = *QueryTransform(*fixture.root);
    for (auto _ : state)
    {
        // Starts from an empty hash, so paths are relative to the scene root and leave out its
        // name.
        const uint32_t sum = PlainWalk(root, kinetra::crc32());
        benchmark::DoNotOptimize(sum);
    }
    state.counters["transforms"] = fixture.transforms;
}
BENCHMARK(BM_FindAvatarRoot1000Transforms_Anchor_CrcWalk);
}  // namespace
