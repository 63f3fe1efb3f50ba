// Transforms against the plain matrix chain they replace, in one run:
// - the world position of the deepest transform of chains of depth 1, 10 and
//   30: the quaternion walk (GetPosition), the cached world matrix, and the
//   anchor, a GLM chain of 4x4 matrices multiplied from the root down. The goal
//   is a cached read faster than the GLM chain;
// - SendTransformChanged over a 1,000-node tree (no listeners: the flag updates
//   and the recursion every change pays);
// - re-parenting 10,000 transforms keeping their world pose.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Transform.h"

namespace
{
void EnsureEnvironment()
{
    // Another benchmark of this binary may have built the registry already.
    const RegisterClassCallbackStruct* slot = GetRegisterClassCallbacks(kTransformClassID);
    if (slot == nullptr || slot->registerClass == nullptr)
        RegisterAllClasses();
    if (Object::ClassIDToRTTI(kTransformClassID) == nullptr)
        Object::InitializeAllClasses();
}

Transform* MakeTransform()
{
    return static_cast<Transform*>(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

struct LocalValues
{
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
};

std::vector<LocalValues> RandomValues(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<LocalValues> values(count);
    for (LocalValues& v : values)
    {
        v.position = glm::vec3(unit(random), unit(random), unit(random));
        v.rotation = glm::angleAxis(unit(random) * 3.0f, glm::normalize(glm::vec3(unit(random), unit(random), unit(random)) + 1e-3f));
        v.scale = glm::vec3(1.0f + 0.1f * unit(random), 1.0f + 0.1f * unit(random), 1.0f + 0.1f * unit(random));
    }
    return values;
}

// Transforms from the root down, freed at the end.
struct Chain
{
    explicit Chain(const std::vector<LocalValues>& values)
    {
        for (const LocalValues& v : values)
        {
            Transform* t = MakeTransform();
            t->SetLocalTRS(Vector3f(v.position.x, v.position.y, v.position.z),
                           Quaternionf(v.rotation.x, v.rotation.y, v.rotation.z, v.rotation.w), Vector3f(v.scale.x, v.scale.y, v.scale.z));
            if (!transforms.empty())
                t->SetParent(transforms.back(), Transform::kNoParentNotification);
            transforms.push_back(t);
        }
    }
    ~Chain()
    {
        for (Transform* t : transforms)
        {
            t->GetChildrenInternal().clear();
            t->SetParentInternal(nullptr);
            DestroySingleObject(t);
        }
    }
    std::vector<Transform*> transforms;
};

void BM_TransformGetPosition(benchmark::State& state)
{
    EnsureEnvironment();
    Chain chain(RandomValues(static_cast<size_t>(state.range(0)), 1));
    const Transform& leaf = *chain.transforms.back();
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf.GetPosition());
}
BENCHMARK(BM_TransformGetPosition)->Arg(1)->Arg(10)->Arg(30);

void BM_TransformCachedMatrixPosition(benchmark::State& state)
{
    EnsureEnvironment();
    Chain chain(RandomValues(static_cast<size_t>(state.range(0)), 1));
    const Transform& leaf = *chain.transforms.back();
    Matrix4x4f matrix;
    leaf.CalculateTransformMatrix(matrix);
    for (auto _ : state)
    {
        leaf.CalculateTransformMatrix(matrix);
        benchmark::DoNotOptimize(matrix.GetPosition());
    }
}
BENCHMARK(BM_TransformCachedMatrixPosition)->Arg(1)->Arg(10)->Arg(30);

// Filling the cache of the whole chain after a change at the root.
void BM_TransformUncachedMatrix(benchmark::State& state)
{
    EnsureEnvironment();
    Chain chain(RandomValues(static_cast<size_t>(state.range(0)), 1));
    Transform& root = *chain.transforms.front();
    const Transform& leaf = *chain.transforms.back();
    Matrix4x4f matrix;
    for (auto _ : state)
    {
        root.SetCacheDirty();
        leaf.CalculateTransformMatrix(matrix);
        benchmark::DoNotOptimize(matrix);
    }
}
BENCHMARK(BM_TransformUncachedMatrix)->Arg(1)->Arg(10)->Arg(30);

// The anchor: a world position from a chain of TRS matrices, the way a plain
// scene graph without caches computes it.
void BM_GlmMatrixChainPosition(benchmark::State& state)
{
    std::vector<LocalValues> values = RandomValues(static_cast<size_t>(state.range(0)), 1);
    for (auto _ : state)
    {
        glm::mat4 world(1.0f);
        for (const LocalValues& v : values)
            world = world * (glm::translate(glm::mat4(1.0f), v.position) * glm::mat4_cast(v.rotation) * glm::scale(glm::mat4(1.0f), v.scale));
        benchmark::DoNotOptimize(world[3]);
    }
}
BENCHMARK(BM_GlmMatrixChainPosition)->Arg(1)->Arg(10)->Arg(30);

// A tree of exactly count nodes, each node with up to fanOut children, breadth first.
struct Tree
{
    Tree(size_t count, size_t fanOut)
    {
        nodes.push_back(MakeTransform());
        for (size_t i = 1; i < count; ++i)
        {
            Transform* t = MakeTransform();
            t->SetParent(nodes[(i - 1) / fanOut], Transform::kNoParentNotification);
            nodes.push_back(t);
        }
    }
    ~Tree()
    {
        for (Transform* t : nodes)
        {
            t->GetChildrenInternal().clear();
            t->SetParentInternal(nullptr);
            DestroySingleObject(t);
        }
    }
    std::vector<Transform*> nodes;
};

void BM_SendTransformChangedTree(benchmark::State& state)
{
    EnsureEnvironment();
    Tree tree(1000, 10);
    for (auto _ : state)
        tree.nodes[0]->SendTransformChanged(Transform::kChangePosition);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SendTransformChangedTree);

// 10,000 leaves under 100 parents; each iteration moves every leaf to the next parent.
void BM_Reparent10000(benchmark::State& state)
{
    EnsureEnvironment();
    const size_t kParents = 100;
    const size_t kLeaves = 10000;
    std::vector<LocalValues> values = RandomValues(kParents + kLeaves, 3);
    std::vector<Transform*> roots;
    std::vector<Transform*> leaves;
    for (size_t i = 0; i < kParents; ++i)
    {
        Transform* p = MakeTransform();
        p->SetLocalTRS(Vector3f(values[i].position.x, values[i].position.y, values[i].position.z), Quaternionf(values[i].rotation.x, values[i].rotation.y, values[i].rotation.z, values[i].rotation.w),
                       Vector3f(values[i].scale.x, values[i].scale.y, values[i].scale.z));
        roots.push_back(p);
    }
    for (size_t i = 0; i < kLeaves; ++i)
    {
        Transform* leaf = MakeTransform();
        leaf->SetParent(roots[i % kParents], Transform::kNoParentNotification);
        leaves.push_back(leaf);
    }
    size_t shift = 1;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kLeaves; ++i)
            leaves[i]->SetParent(roots[(i + shift) % kParents], Transform::kKeepWorldPose);
        ++shift;
    }
    state.SetItemsProcessed(state.iterations() * kLeaves);
    for (Transform* t : leaves)
        t->SetParentInternal(nullptr), DestroySingleObject(t);
    for (Transform* t : roots)
        t->GetChildrenInternal().clear(), DestroySingleObject(t);
}
BENCHMARK(BM_Reparent10000)->Unit(benchmark::kMillisecond);
}  // namespace
