/*
 * Checks that an arm skinned from an Animator's skeleton lands where skinning through its bone
 * Transforms puts it. One arm and one mesh serve all four poses. In each pose the reference
 * vertices are taken while the renderer still has its bones; then the bones are removed and the
 * mesh is baked again from the Animator. Failed checks add up in a counter that decides the return
 * value.
 */
#include "Tools/AnimTool/SkinTool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animator/AnimationModuleInterfaces.h"
#include "Runtime/Animator/Animator/Animator.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/Renderers/Support/SkinnedArm.h"
#include "Tools/AnimTool/AnimationScene.h"

namespace
{
int s_SkinFailures = 0;

void CheckSkin(bool condition, const std::string& what)
{
    std::printf("  %s: %s\n", condition ? "ok" : "FAILED", what.c_str());
    if (!condition)
        ++s_SkinFailures;
}

uint32_t PathHash(const std::string& path)
{
    return CRCDone(CRCFeed(CRCBegin(), path.data(), path.size()));
}

// Compares stream 0 only, over as many bytes as the baked mesh holds there (stride times vertex
// count). The baked mesh is a temporary owned by this function, so the difference is taken before
// it is destroyed.
float BakeAgainst(SkinnedMeshRenderer& renderer, const std::vector<uint8_t>& reference)
{
    Mesh& baked = *static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    renderer.BakeMesh(baked);
    const size_t bytes = size_t(baked.GetVertexData().GetStream(0).stride) * baked.GetVertexCount();
    const float difference = skinnedarm::MaxDifference(reference, baked.GetVertexData().GetStreamDataPtr(0), bytes);
    DestroySingleObject(&baked);
    return difference;
}
}  // namespace

int RunSkinTool()
{
    InitializeAnimationModuleInterfaces();
    AnimationScene scene;
    IAnimation* animation = GetIAnimation();
    skinnedarm::ArmShape shape;
    shape.blendShape = false;
    Mesh* mesh = skinnedarm::MakeArmMesh(shape);
    const std::vector<std::string> paths = {"", "Shoulder", "Shoulder/Elbow"};
    // The same two hashes in the same order go to the mesh and later to the module's lookup, so
    // position 0 is the shoulder and position 1 the elbow in both.
    const uint32_t hashes[2] = {PathHash(paths[1]), PathHash(paths[2])};
    mesh->SetBoneNameHashes(hashes, 2);
    skinnedarm::Arm arm = skinnedarm::MakeArm(mesh);
    const dynamic_array<PPtr<Transform>> bones = arm.renderer->GetBones();
    const int frames = 4;
    for (int frame = 0; frame < frames; ++frame)
    {
        // The pose skinned through the bones' Transforms, then taken into an
        // optimised Animator and skinned from its skeleton with no bones.
        skinnedarm::Pose(arm, frame, frames);
        // The previous round left the renderer without bones, so the saved copy goes back before
        // the reference is skinned.
        arm.renderer->SetBones(bones);
        const std::vector<uint8_t> reference = skinnedarm::ReferenceSkinnedStream(*arm.renderer);
        Animator& animator = scene.AddGenericAnimator(*arm.gameObject, false);
        arm.renderer->SetBones(dynamic_array<PPtr<Transform>>(kMemTempAlloc));
        uint16_t indices[2] = {0xFFFF, 0xFFFF};
        const bool found = animation != nullptr && animation->PathHashesToIndices(*arm.root, hashes, 2, indices);
        std::printf("== pose %d of %d: Shoulder -> node %u, Shoulder/Elbow -> node %u\n", frame + 1, frames, unsigned(indices[0]), unsigned(indices[1]));
        // The expected nodes are the positions in paths: Shoulder is entry 1, Shoulder/Elbow entry
        // 2. The 0xFFFF start values cannot pass for either.
        CheckSkin(found && indices[0] == 1 && indices[1] == 2, "the module finds both bones in the Animator's skeleton");
        const float difference = BakeAgainst(*arm.renderer, reference);
        char line[160];
        std::snprintf(line, sizeof(line), "baked from the Animator's pose, %.2g from skinning through the Transforms (at most 1e-5)", double(difference));
        CheckSkin(difference <= 1e-5f, line);
        // The renderer outlives this Animator and meets a new one in the next pose, so its cached
        // binding is dropped before the Animator is destroyed.
        arm.renderer->ClearCachedAnimatorBinding();
        scene.Destroy(animator);
    }
    skinnedarm::DestroyArm(arm);
    DestroySingleObject(mesh);
    CleanupAnimationModuleInterfaces();
    if (s_SkinFailures != 0)
    {
        std::printf("vezod-animtool skin: %d checks FAILED\n", s_SkinFailures);
        return 1;
    }
    std::printf("vezod-animtool skin: ok\n");
    return 0;
}
