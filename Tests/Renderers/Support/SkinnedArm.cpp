/*
 * Builds a procedural two-bone arm, poses it, and computes on the CPU the vertex stream its
 * skinning should give. MakeArmMesh makes a tube weighted to a shoulder and an elbow, and MakeArm
 * wraps it in a renderer with matching joints, so the two must agree on bone order and elbow
 * height. After Pose moves the joints, ReferenceSkinnedStream reads the current transforms and
 * weights from the renderer and runs the skinning kernels on them. The two difference functions
 * then reduce a pair of streams to one largest error, with INFINITY standing for streams that
 * can't be compared.
 */
#include "Tests/Renderers/Support/SkinnedArm.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/BlendShapes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/Skinning/SkinningKernels.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

// Declared here rather than through its header, whose primitive-shape names
// clash with the device layer's primitive topologies.
Vezod::GameObject* CreateGameObject(const char* name, const char* firstComponentName, ...);

namespace skinnedarm
{
namespace
{
    constexpr float kLength = 2.0f;
    constexpr float kHalfWidth = 0.25f;

    // Weight of the elbow bone at height y: 0 below 0.75, 1 above 1.25, linear between.
    float ElbowWeight(float y)
    {
        const float t = (y - 0.75f) / 0.5f;
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }

    // Pushes vertices outward from the Y axis along a half sine between heights 0.2 and 0.8. At y
    // = 0.5 swell is 0.5, so an x of 0.25 gains 0.125. A ring has to fall inside that band to move
    // at all: three rings sit at 0, 1 and 2 and give zero deltas, four put one at about 0.67.
    // Empty normals yield an empty normal delta list.
    BlendShapeData MakeBulge(const std::vector<Vector3f>& positions, const std::vector<Vector3f>& normals)
    {
        std::vector<Vector3f> deltas(positions.size(), Vector3f(0, 0, 0)), normalDeltas(normals.empty() ? 0 : positions.size(), Vector3f(0, 0, 0));
        for (size_t v = 0; v < positions.size(); ++v)
        {
            const float y = positions[v].y;
            if (y <= 0.2f || y >= 0.8f)
                continue;
            const float swell = 0.5f * std::sin((y - 0.2f) / 0.6f * 3.14159265f);
            deltas[v] = Vector3f(positions[v].x * swell, 0.0f, positions[v].z * swell);
            if (!normalDeltas.empty())
                normalDeltas[v] = Vector3f(0.0f, -0.1f * swell, 0.0f);
        }
        BlendShapeData data;
        BlendShape frame;
        SetBlendShapeVertices(deltas, normalDeltas, {}, data.vertices, frame);
        data.shapes.push_back(frame);
        data.fullWeights.push_back(100.0f);
        data.channels.resize(1);
        InitializeChannel("Bulge", 0, 1, data.channels[0]);
        return data;
    }
}

Mesh* MakeArmMesh(const ArmShape& shape)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetName("Arm");
    // Two rings is the least that keeps the division by rings - 1 below valid, and three sides the
    // least that encloses a volume.
    const int rings = shape.rings < 2 ? 2 : shape.rings;
    const int sides = shape.sides < 3 ? 3 : shape.sides;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uvs;
    std::vector<BoneInfluence> weights;
    for (int r = 0; r < rings; ++r)
    {
        const float y = kLength * float(r) / float(rings - 1);
        for (int s = 0; s < sides; ++s)
        {
            const float angle = 2.0f * 3.14159265f * float(s) / float(sides);
            const Vector3f out(std::cos(angle), 0.0f, std::sin(angle));
            positions.push_back(Vector3f(out.x * kHalfWidth, y, out.z * kHalfWidth));
            normals.push_back(out);
            // Alternating handedness, so that the sign is seen to pass through.
            tangents.push_back(Vector4f(-out.z, 0.0f, out.x, (s % 2) ? 1.0f : -1.0f));
            uvs.push_back(Vector2f(float(s) / float(sides), y / kLength));
            const float elbow = ElbowWeight(y);
            BoneInfluence influence = {{1.0f - elbow, elbow, 0.0f, 0.0f}, {0, 1, 0, 0}};
            // Keeps the heavier bone in the first slot. At y = 1.2 the elbow weight is 0.9, giving
            // weights 0.9, 0.1 for bones 1, 0; an even split at y = 1 leaves the shoulder first.
            if (elbow > 0.5f)
                influence = {{elbow, 1.0f - elbow, 0.0f, 0.0f}, {1, 0, 0, 0}};
            weights.push_back(influence);
        }
    }
    const uint32_t count = static_cast<uint32_t>(positions.size());
    mesh->SetVertices(positions.data(), count);
    if (shape.normals)
        mesh->SetNormals(normals.data(), count);
    if (shape.tangents)
        mesh->SetTangents(tangents.data(), count);
    mesh->SetUv(0, uvs.data(), count);
    std::vector<uint16_t> indices;
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < sides; ++s)
        {
            // The modulo joins the last side to the first: with 8 sides, s = 7 in ring 0 gives a =
            // 7, b = 0, c = 15, d = 8. Indices are 16-bit, so rings times sides must not exceed
            // 65536. Both triangles wind the same way.
            const uint16_t a = uint16_t(r * sides + s), b = uint16_t(r * sides + (s + 1) % sides);
            const uint16_t c = uint16_t(a + sides), d = uint16_t(b + sides);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles);
    Matrix4x4f bindPoses[2];
    bindPoses[0].SetIdentity();
    // Moves the joint at y = 1 to the elbow's origin. It is the inverse of the elbow offset set in
    // MakeArm, so the unrotated arm reproduces the mesh; change both together.
    bindPoses[1].SetTranslate(Vector3f(0.0f, -1.0f, 0.0f));
    mesh->SetBindposes(bindPoses, 2);
    mesh->SetBoneWeights(weights.data(), count);
    if (shape.blendShape)
        mesh->SwapBlendShapeData(MakeBulge(positions, shape.normals ? normals : std::vector<Vector3f>()));
    mesh->RecalculateBounds();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}

Arm MakeArm(Mesh* mesh, const char* name)
{
    Arm arm;
    arm.gameObject = CreateGameObject(name, "Transform", "SkinnedMeshRenderer", nullptr);
    arm.root = QueryTransform(*arm.gameObject);
    Vezod::GameObject* shoulder = CreateGameObject("Shoulder", "Transform", nullptr);
    Vezod::GameObject* elbow = CreateGameObject("Elbow", "Transform", nullptr);
    arm.shoulder = QueryTransform(*shoulder);
    arm.elbow = QueryTransform(*elbow);
    arm.shoulder->SetParent(arm.root, Transform::kKeepLocalValues);
    arm.elbow->SetParent(arm.shoulder, Transform::kKeepLocalValues);
    arm.elbow->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    arm.renderer = static_cast<SkinnedMeshRenderer*>(arm.gameObject->QueryComponentExactTypeImplementation(kSkinnedMeshRendererClassID));
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    // Order matters: the shoulder is index 0 and the elbow 1, as in the mesh's bind poses and bone
    // influences.
    bones.push_back(PPtr<Transform>(arm.shoulder));
    bones.push_back(PPtr<Transform>(arm.elbow));
    arm.renderer->Setup(mesh, bones);
    arm.renderer->BecameVisible();
    return arm;
}

void DestroyArm(Arm& arm)
{
    // The joints are children of this object and go with it. The mesh is not touched here, and the
    // handles are reset so they don't outlive their objects.
    if (arm.gameObject != nullptr)
        DestroyGameObjectHierarchy(*arm.gameObject);
    arm = Arm();
}

void Pose(Arm& arm, int frame, int frameCount)
{
    // Runs from 0 on the first frame to 1 on the last. With 5 frames, frame 1 gives t = 0.25:
    // shoulder at 0.6 radians, elbow at 0.3. Rotations are set outright, not accumulated, so
    // frames can be posed in any order.
    const float t = frameCount > 1 ? float(frame) / float(frameCount - 1) : 0.0f;
    const Vector3f z(0.0f, 0.0f, 1.0f);
    arm.shoulder->SetLocalRotation(AxisAngleToQuaternion(z, 0.6f * std::sin(6.2831853f * t)));
    arm.elbow->SetLocalRotation(AxisAngleToQuaternion(z, 1.2f * t));
}

// Returns stream 0 in the mesh's own layout, with blend shapes applied before skinning. The
// renderer needs a mesh and a live bone for each bind pose, as neither is checked.
std::vector<uint8_t> ReferenceSkinnedStream(SkinnedMeshRenderer& renderer)
{
    Mesh& mesh = *renderer.GetMesh();
    const VertexData& vertices = mesh.GetVertexData();
    const int stride = vertices.GetStream(0).stride;
    const int count = static_cast<int>(mesh.GetVertexCount());
    const int bones = static_cast<int>(mesh.GetBindposes().size());
    const int blends = renderer.GetValidBlendShapeWeightCount();
    std::vector<uint8_t> result(size_t(stride) * size_t(count));
    SkinMeshInfo* item = SkinMeshInfo::Allocate(bones, blends);
    const Matrix4x4f toRoot = renderer.GetActualRootBone().GetWorldToLocalMatrixNoScale();
    // Read right to left: bind pose into bone space, bone to world, then world into the root
    // bone's unscaled space, which is where the results lie.
    for (int b = 0; b < bones; ++b)
        item->poseMatrices[b] = toRoot * renderer.GetBones()[b]->GetLocalToWorldMatrix() * mesh.GetBindposes()[b];
    item->boneCount = bones;
    item->bonesPerVertex = renderer.GetBonesPerVertexCount();
    item->influences = mesh.GetSkinInfluence(item->bonesPerVertex);
    item->vertexCount = count;
    item->inStride = item->outStride = stride;
    // Normals and tangents are skinned only when stream 0 holds them, since the offsets are
    // applied to that stream's vertices.
    const uint32_t streamChannels = vertices.GetStream(0).channelMask;
    item->skinNormals = (streamChannels & kShaderChannelMaskNormal) != 0;
    item->normalOffset = vertices.GetChannel(kShaderChannelNormal).offset;
    item->skinTangents = (streamChannels & kShaderChannelMaskTangent) != 0;
    item->tangentOffset = vertices.GetChannel(kShaderChannelTangent).offset;
    std::vector<uint8_t> shaped(result.size());
    item->inVertices = vertices.GetStreamDataPtr(0);
    item->blendShapeCount = blends;
    item->blendShapeData = &mesh.GetBlendShapeData();
    for (int i = 0; i < blends; ++i)
        item->blendShapeWeights[i] = renderer.GetBlendShapeWeights()[i];
    ApplyBlendShapes(*item, shaped.data());
    // The blended copy becomes the skinning input, so this switch has to come after
    // ApplyBlendShapes has read the mesh's own vertices.
    item->inVertices = shaped.data();
    item->outVertices = result.data();
    SkinMesh(*item);
    // The pointer refers to memory owned by the local vector, so it is cleared before the item is
    // released.
    item->inVertices = nullptr;
    SkinMeshInfo::Deallocate(item);
    return result;
}

// Compares the streams as packed floats; a null pointer, a size mismatch or a NaN gives INFINITY.
float MaxDifference(const std::vector<uint8_t>& a, const uint8_t* b, size_t bytes)
{
    if (b == nullptr || bytes != a.size())
        return INFINITY;
    float largest = 0.0f;
    for (size_t i = 0; i + 4 <= bytes; i += 4)
    {
        float x, y;
        memcpy(&x, a.data() + i, 4);
        memcpy(&y, b + i, 4);
        const float d = std::fabs(x - y);
        // Needs its own test because std::max would keep the old value when compared with NaN,
        // hiding the bad vertex.
        if (std::isnan(d))
            return INFINITY;
        largest = std::max(largest, d);
    }
    return largest;
}

// Expects 40-byte vertices: position, normal, tangent and tangent sign as ten floats. Empty input
// counts as a failure.
float MaxDirectionDifference(const std::vector<uint8_t>& cpu, const std::vector<uint8_t>& gpu)
{
    if (cpu.empty() || cpu.size() != gpu.size() || cpu.size() % 40 != 0)
        return INFINITY;
    float largest = 0.0f;
    for (size_t v = 0; v < cpu.size() / 40; ++v)
    {
        float c[10], g[10];
        memcpy(c, cpu.data() + v * 40, 40);
        memcpy(g, gpu.data() + v * 40, 40);
        // Only the CPU directions are normalized, so a CPU normal of (0, 0.8, 0) matches a GPU one
        // of (0, 1, 0), while a GPU direction that isn't unit length shows up as error.
        const Vector3f n = NormalizeSafe(Vector3f(c[3], c[4], c[5])), t = NormalizeSafe(Vector3f(c[6], c[7], c[8]));
        const float expected[10] = {c[0], c[1], c[2], n.x, n.y, n.z, t.x, t.y, t.z, c[9]};
        for (int k = 0; k < 10; ++k)
        {
            const float d = std::fabs(expected[k] - g[k]);
            if (std::isnan(d))
                return INFINITY;
            largest = std::max(largest, d);
        }
    }
    return largest;
}
}
