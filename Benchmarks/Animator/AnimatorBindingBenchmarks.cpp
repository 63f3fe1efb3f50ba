// The Animator's bindings beside their anchors in the same run:
// - SetGenericTransformPropertyValues for 1,000 bindings (500 Transforms, a
//   position and a rotation each) against the same stores written directly;
// - the skin matrices of 100 bones against a GLM loop of the same products;
// - BindGeneric of every Transform field against a linear search of the same
//   cached entries.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationRuntime/Math/XformMath.h"
#include "Runtime/AnimationRuntime/Skeleton/Skeleton.h"
#include "Runtime/AnimationRuntime/Values/ValueArray.h"
#include "Runtime/Animator/AnimatorBindingConstants.h"
#include "Runtime/Animator/AnimatorSkinMatrices.h"
#include "Runtime/Animator/GenericAnimationBindingCache.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/KinetraAllocator.h"
#include "Tools/AnimTool/AnimationScene.h"

using namespace VezodEngine::Animation;

namespace
{
// Each Transform has two bindings, so 500 of them give the 1,000 in the benchmark names.
constexpr int kTransforms = 500;
constexpr int kBones = 100;

// Created on first use. The fixtures call it inside their constructors, so it is complete before
// they are and is destroyed after them at exit; the destructor of WriteFixture depends on that.
kinetra::memory::KinetraAllocator& Alloc()
{
    static kinetra::memory::KinetraAllocator alloc(kMemAnimation);
    return alloc;
}

// Holds the scene, the bindings and the values that both write benchmarks share. The binding
// constant points into curves, so that vector must not change after construction.
struct WriteFixture
{
    AnimationScene scene;
    std::vector<Transform*> transforms;
    std::vector<BoundCurve> curves;
    AnimatorGenericBindingConstant constant;
    kinetra::ValueArrayConstant* layout = nullptr;
    kinetra::ValueArray* values = nullptr;

    WriteFixture()
    {
        Vezod::GameObject& root = scene.MakeObject("Root");
        std::vector<uint32_t> types;
        for (int i = 0; i < kTransforms; ++i)
        {
            transforms.push_back(QueryTransform(scene.MakeObject("Bone", &root)));
            types.push_back(kinetra::kPositionType);
        }
        // The layout lists all 500 positions and then all 500 rotations, while curves alternates
        // the two per Transform. Values are kept in one array per type, so index i means Transform
        // i in both: Transform 3 has curves 6 and 7, layout entries 3 and 503, and value index 3
        // in each array.
        for (int i = 0; i < kTransforms; ++i)
            types.push_back(kinetra::kQuaternionType);
        for (int i = 0; i < kTransforms; ++i)
        {
            BoundCurve position, rotation;
            position.targetType = kBindTransformPositionType;
            position.targetObject = transforms[size_t(i)];
            rotation.targetType = kBindTransformRotationType;
            rotation.targetObject = transforms[size_t(i)];
            curves.push_back(position);
            curves.push_back(rotation);
        }
        constant.transformBindingsCount = int(curves.size());
        // Taken only after the last push_back, since growth of the vector would move its storage
        // and leave this pointer dangling.
        constant.transformBindings = curves.data();
        layout = kinetra::CreateValueArrayConstant(types.data(), uint32_t(types.size()), Alloc());
        values = kinetra::CreateValueArray(layout, Alloc());
        for (int i = 0; i < kTransforms; ++i)
        {
            values->m_PositionValues[i] = math::float4Make(float(i), 1.0f, 2.0f, 0.0f);
            // Already of unit length (0.36 + 0.64 = 1), so normalising changes it by rounding at
            // most, yet both sides still pay for the step.
            values->m_QuaternionValues[i] = math::float4Make(0.0f, 0.6f, 0.0f, 0.8f);
        }
    }
    ~WriteFixture()
    {
        kinetra::DestroyValueArray(values, Alloc());
        kinetra::DestroyValueArrayConstant(layout, Alloc());
    }
};

// The engine is started before the static fixture is built, because the fixture's constructor
// creates scene objects. Later calls return the same fixture.
WriteFixture& Writes()
{
    EnsureAnimationEngine();
    static WriteFixture fixture;
    return fixture;
}

void BM_SetGenericTransformPropertyValues1000(benchmark::State& state)
{
    WriteFixture& f = Writes();
    for (auto _ : state)
    {
        SetGenericTransformPropertyValues(f.constant, *f.values, nullptr);
        // Makes the compiler treat the written Transforms as observed, so the stores of one
        // iteration cannot be merged with those of the next.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransforms * 2);
}
BENCHMARK(BM_SetGenericTransformPropertyValues1000);

// The same stores (normalised the same way), one Transform after the other,
// without the bindings.
void BM_SetGenericTransformPropertyValues1000_Anchor_DirectStores(benchmark::State& state)
{
    WriteFixture& f = Writes();
    for (auto _ : state)
    {
        for (int i = 0; i < kTransforms; ++i)
        {
            Transform& t = *f.transforms[size_t(i)];
            const math::float4& p = f.values->m_PositionValues[i];
            const math::float4& q = f.values->m_QuaternionValues[i];
            // Writes through the getter's reference, so no setter runs and the change has to be
            // recorded by hand: bit 1 after the position and bit 2 after the rotation below.
            const_cast<Vector3f&>(t.GetLocalPosition()) = Vector3f(p.x, p.y, p.z);
            t.AddPendingChangeMask(1);
            // The runtime's normalisation, as the writer applies it.
            const math::float4 n = math::quatNormalize(q);
            const_cast<Quaternionf&>(t.GetLocalRotation()) = Quaternionf(n.x, n.y, n.z, n.w);
            t.AddPendingChangeMask(2);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTransforms * 2);
}
BENCHMARK(BM_SetGenericTransformPropertyValues1000_Anchor_DirectStores);

// Keeps every bind matrix twice, as Matrix4x4f and as glm::mat4, so that neither side converts
// anything inside its timed loop. The output vectors are sized up front because both sides write
// them by index.
struct SkinFixture
{
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    kinetra::skeleton::SkeletonPose* pose = nullptr;
    std::vector<uint16_t> bones;
    std::vector<Matrix4x4f> bind;
    std::vector<Matrix4x4f> out;
    std::vector<glm::mat4> glmBind;
    std::vector<glm::mat4> glmOut;

    SkinFixture() : bones(kBones), bind(kBones), out(kBones), glmBind(kBones), glmOut(kBones)
    {
        skeleton = kinetra::skeleton::CreateSkeleton(kBones, 0, Alloc());
        pose = kinetra::skeleton::CreateSkeletonPose(skeleton, Alloc());
        for (int i = 0; i < kBones; ++i)
        {
            // This is half the rotation angle, as a quaternion takes the sine and cosine of the
            // half angle. Bone 50 has h = 0.5, a turn of 1 radian about x, and a y scale of 1.5.
            const float h = 0.01f * float(i);
            pose->m_X[i].t = math::float4Make(0.1f * float(i), 1.0f, -0.5f, 0.0f);
            pose->m_X[i].q = math::float4Make(std::sin(h), 0.0f, 0.0f, std::cos(h));
            pose->m_X[i].s = math::float4Make(1.0f, 1.0f + h, 1.0f, 1.0f);
            // 7 and 100 share no factor, so each bone appears exactly once but out of order: 0, 7,
            // 14 and so on, with i = 15 giving 105 % 100 = 5.
            bones[size_t(i)] = uint16_t((i * 7) % kBones);
            bind[size_t(i)].SetTR(Vector3f(0.0f, -0.1f * float(i), 0.0f), Quaternionf(0, 0, 0, 1));
            // A raw copy of 16 floats, which is right only while both matrix types store their
            // elements in the same order.
            std::memcpy(&glmBind[size_t(i)], bind[size_t(i)].m_Data, sizeof(float) * 16);
        }
    }
};

SkinFixture& Skin()
{
    static SkinFixture fixture;
    return fixture;
}

void BM_SkinMatrices100Bones(benchmark::State& state)
{
    SkinFixture& f = Skin();
    for (auto _ : state)
    {
        // The index 3 must match the m_X[3] that the GLM loop takes as its root, or the two would
        // compute different matrices.
        CalculateAnimatorSkinMatrices(*f.pose, 3, f.bones.data(), kBones, f.bind.data(), f.out.data());
        benchmark::DoNotOptimize(f.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_SkinMatrices100Bones);

void BM_SkinMatrices100Bones_Anchor_GlmLoop(benchmark::State& state)
{
    SkinFixture& f = Skin();
    for (auto _ : state)
    {
        const math::xform& root = f.pose->m_X[3];
        // The glm::quat constructor takes w first, whereas the pose stores it last. For a unit
        // quaternion the conjugate is the inverse.
        const glm::quat inverseQ = glm::normalize(glm::conjugate(glm::quat(root.q.w, root.q.x, root.q.y, root.q.z)));
        glm::mat4 rootInverse = glm::mat4_cast(inverseQ);
        // The inverse of rotating and then moving by t is a move by -t turned by the inverse
        // rotation. For root 3 that vector is (-0.3, -1, 0.5) before turning. The root's scale is
        // not read.
        rootInverse[3] = glm::vec4(inverseQ * -glm::vec3(root.t.x, root.t.y, root.t.z), 1.0f);
        for (int i = 0; i < kBones; ++i)
        {
            const math::xform& x = f.pose->m_X[f.bones[size_t(i)]];
            glm::mat4 bone = glm::mat4_cast(glm::quat(x.q.w, x.q.x, x.q.y, x.q.z));
            // Scaling the columns of the rotation matrix applies the scale before the rotation. It
            // must come before column 3 is set, which holds the translation.
            bone[0] *= x.s.x;
            bone[1] *= x.s.y;
            bone[2] *= x.s.z;
            bone[3] = glm::vec4(x.t.x, x.t.y, x.t.z, 1.0f);
            // Read from the right: the bind matrix acts first, then the bone's pose, then the step
            // into the root's space.
            f.glmOut[size_t(i)] = rootInverse * (bone * f.glmBind[size_t(i)]);
        }
        benchmark::DoNotOptimize(f.glmOut.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_SkinMatrices100Bones_Anchor_GlmLoop);

// Each name includes its component suffix because the binding's attribute is a hash of the whole
// string; a changed spelling gives another hash and no match.
const char* const kTransformFields[] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w",
                                        "m_LocalPosition.x", "m_LocalPosition.y", "m_LocalPosition.z", "m_LocalScale.x",
                                        "m_LocalScale.y",    "m_LocalScale.z"};

struct BindFixture
{
    std::vector<GenericBinding> bindings;
    Transform* transform = nullptr;
};

BindFixture& Binds()
{
    EnsureAnimationEngine();
    static AnimationScene scene;
    static BindFixture fixture;
    // Fills the fixture on the first call only. The scene is static too, so the Transform stays
    // valid between benchmarks.
    if (fixture.transform == nullptr)
    {
        fixture.transform = QueryTransform(scene.MakeObject("Bound"));
        for (const char* field : kTransformFields)
        {
            GenericBinding binding;
            binding.classID = kTransformClassID;
            // Hashes strlen bytes, so the terminating zero is not part of the value.
            binding.attribute = CRCDone(CRCFeed(CRCBegin(), field, std::strlen(field)));
            fixture.bindings.push_back(binding);
        }
        BoundCurve bound;
        // The result is dropped. Whatever a first bind has to prepare is thereby done outside the
        // timed loops.
        GetGenericAnimationBindingCache().BindGeneric(fixture.bindings[0], *fixture.transform, bound);
    }
    return fixture;
}

void BM_BindGenericTransformFields(benchmark::State& state)
{
    BindFixture& f = Binds();
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    for (auto _ : state)
        for (const GenericBinding& binding : f.bindings)
        {
            BoundCurve bound;
            benchmark::DoNotOptimize(cache.BindGenericComponent(binding, *f.transform, bound));
            benchmark::DoNotOptimize(bound.targetPtr);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(f.bindings.size()));
}
BENCHMARK(BM_BindGenericTransformFields);

// The same lookups as a linear scan of the class's cached entries.
void BM_BindGenericTransformFields_Anchor_LinearSearch(benchmark::State& state)
{
    BindFixture& f = Binds();
    const CachedComponentBindings* entries = GetGenericAnimationBindingCache().GetClassBindings(kTransformClassID);
    // Checked before the loop, as the search below reads entries without a test of its own.
    if (entries == nullptr)
    {
        state.SkipWithError("no cached Transform entries");
        return;
    }
    for (auto _ : state)
        for (const GenericBinding& binding : f.bindings)
        {
            BoundCurve bound;
            // The component is looked up again for every binding, so this cost is part of the
            // timed work and not just the search.
            Vezod::Component* component = f.transform->GetGameObject().QueryComponentImplementation(kTransformClassID);
            for (int i = 0; i < entries->count; ++i)
                if (entries->bindings[i].attributeHash == binding.attribute)
                {
                    bound.targetObject = component;
                    // The cast to char pointer makes the cached offset count bytes from the start
                    // of the component. The first matching hash wins, and without a match bound
                    // stays as constructed.
                    bound.targetPtr = reinterpret_cast<char*>(component) + entries->bindings[i].offset;
                    bound.targetType = entries->bindings[i].bindType;
                    break;
                }
            benchmark::DoNotOptimize(bound.targetPtr);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(f.bindings.size()));
}
BENCHMARK(BM_BindGenericTransformFields_Anchor_LinearSearch);
}  // namespace
