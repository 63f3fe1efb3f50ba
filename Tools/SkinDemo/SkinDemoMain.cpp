// vezod-skin-demo: skinning end to end on the GL core device made off screen
// (Mesa), the way the player makes it.
//
//   vezod-skin-demo [--frames N] [--workers N]
//
// A two-bone arm with one blend-shape channel is posed for N frames (8 by
// default) with 0, 1 and N job workers (3 by default); each frame its skinned
// vertex buffer is read back from GL and compared with the scalar reference
// kernels, and the frames must be equal whatever the worker count. Then the
// GPU path through transform feedback against the CPU path, the skinning
// matrices against Eigen, the bone-based bounds and a baked mesh, the cases the
// kernels and weights must keep, the renderer's animation bindings driven
// directly, and the bad inputs refused with their messages. Ends with
// "vezod-skin-demo: ok" and status 0 when every check held.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "Runtime/Animator/AnimationModuleInterfaces.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Meshes/Skinning/SkinningKernels.h"
#include "Runtime/Meshes/Skinning/VertexTransformKernels.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Core/BuffersGLES.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererAnimationBinding.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Tests/Renderers/Support/SkinnedArm.h"
#include "Tests/Serialization/ObjectTransferSupport.h"

// Declared by hand with C linkage. It returns a generic function pointer that must be cast to the
// real signature before it is called.
extern "C" void (*eglGetProcAddress(const char* name))();

namespace
{
// A frame against the scalar reference; both compute in the same order.
constexpr float kFrameTolerance = 1e-5f;
// The GPU against the CPU (positions, and normals and tangents as directions:
// the GPU program normalises them, the CPU kernels do not).
constexpr float kGPUTolerance = 1e-5f;

// This GL call names the buffer directly, so a readback does not disturb the buffer bindings the
// device relies on.
typedef void (*GetNamedBufferSubDataFunc)(unsigned buffer, intptr_t offset, ptrdiff_t size, void* data);
// Null until RunDemo looks it up after making the device; until then ReadSkinnedBuffer returns no
// bytes.
GetNamedBufferSubDataFunc s_ReadBuffer = nullptr;

// Messages since the last clear. TakeLoggedLine reads and empties it, so a section that checks a
// message depends on nothing else having been logged before.
std::vector<std::string> s_Log;
// Only ever goes from true to false, and decides the closing line and the exit status.
bool s_AllOk = true;

// Stores the formatted text, cut at 1023 characters and without trailing newlines, so that it can
// be compared with an expected message exactly.
bool CaptureLog(LogType, const char* format, va_list args)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    std::string line(text);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    s_Log.push_back(line);
    return true;
}

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}

// A failure is recorded but does not stop the run, so the later checks still print their results.
void Check(bool condition, const char* what)
{
    printf("  %s: %s\n", what, condition ? "ok" : "FAILED");
    s_AllOk = s_AllOk && condition;
}

// The one message logged since the last call ("" when there was none or more).
std::string TakeLoggedLine()
{
    // A comparison with an expected text therefore also fails when an extra message came along.
    // The log is emptied in either case, so leftovers cannot reach the next check.
    const std::string line = s_Log.size() == 1 ? s_Log[0] : std::string();
    s_Log.clear();
    return line;
}

// The whole text must be a number within low to high: "12x" stops at the x and is refused, as is
// text without digits. A value too big for long is clamped by strtol and then fails the range
// test. On failure out keeps its old value, which is how the defaults in main survive.
bool ParseCount(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Offers the device set-up a single choice, so it cannot settle on another graphics API;
// ReadSkinnedBuffer's cast to the GL buffer type relies on that.
struct GLCoreOnlyList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        // Static, because the caller is handed a pointer to it that must stay valid after the
        // call.
        static const int32_t kList[] = {kGfxRendererOpenGLCore};
        *apis = kList;
        *count = 1;
        return true;
    }
};
// The device set-up is given this object's address, so it lives for the whole process; RunDemo
// withdraws it only after the device is destroyed.
GLCoreOnlyList s_GLCoreOnlyList;

// Returns stream 0 of the skinned vertices as GL holds them, stride times vertex count bytes, or
// an empty vector when there is no buffer or no read function.
std::vector<uint8_t> ReadSkinnedBuffer(SkinnedMeshRenderer& renderer)
{
    // The skinning in progress has to be ended before the buffer is read, or its output might not
    // be there yet. This also ends the current job, so callers that want to look at the job ID
    // must do so first.
    renderer.EndCurrentSkinningInstance();
    const Mesh& mesh = *renderer.GetMesh();
    std::vector<uint8_t> bytes(size_t(mesh.GetVertexData().GetStream(0).stride) * mesh.GetVertexCount());
    VertexBuffer* buffer = renderer.GetSkinnedVertexBuffer();
    DataBufferGLES* data = buffer != nullptr ? static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer() : nullptr;
    if (data == nullptr || s_ReadBuffer == nullptr)
        return std::vector<uint8_t>();
    s_ReadBuffer(data->GetBuffer(), 0, static_cast<ptrdiff_t>(bytes.size()), bytes.data());
    return bytes;
}

// FNV-1a: xor a byte in, then multiply. The running hash is passed in and returned, so frames
// chain together and the result depends on their order as well as on their bytes.
uint64_t Fnv(uint64_t hash, const std::vector<uint8_t>& bytes)
{
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    return hash;
}

void PrintBox(const char* what, const AABB& box)
{
    printf("  %s: centre (%.4f, %.4f, %.4f) extent (%.4f, %.4f, %.4f)\n", what, box.m_Center.x, box.m_Center.y, box.m_Center.z, box.m_Extent.x,
           box.m_Extent.y, box.m_Extent.z);
}

// ---- The frames with 0, 1 and N workers ----

uint64_t RunFrames(Mesh& mesh, int workers, int frames)
{
    // The worker count is given when the queue is created, so each run replaces the queue. The
    // last one stays in use for the later sections, until RunDemo destroys it.
    if (JobQueueCreated())
        DestroyJobQueue();
    CreateJobQueue(workers);
    printf("== %d worker%s\n", workers, workers == 1 ? "" : "s");
    skinnedarm::Arm arm = skinnedarm::MakeArm(&mesh);
    // A weight above zero makes the blend shape contribute, so these frames cover it together with
    // the bones.
    arm.renderer->SetBlendShapeWeight(0, 60.0f);
    arm.renderer->SetUpdateWhenOffscreen(true);
    // Each run starts from the same value, so two runs give equal hashes when their frames hold
    // the same bytes.
    uint64_t hash = 1469598103934665603ull;
    for (int frame = 0; frame < frames; ++frame)
    {
        skinnedarm::Pose(arm, frame, frames);
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        const std::vector<uint8_t> bytes = ReadSkinnedBuffer(*arm.renderer);
        // The reference is worked out from the renderer's present pose and weights, so it has to
        // be taken before the arm is posed again.
        const float difference = skinnedarm::MaxDifference(skinnedarm::ReferenceSkinnedStream(*arm.renderer), bytes.data(), bytes.size());
        hash = Fnv(hash, bytes);
        AABB world;
        arm.renderer->TransformChanged();
        arm.renderer->GetWorldAABB(world);
        printf("  frame %d: against the scalar reference %g (tolerance %g) %s; bone bounds centre (%.4f, %.4f, %.4f) extent (%.4f, %.4f, %.4f)\n",
               frame, difference, kFrameTolerance, difference <= kFrameTolerance ? "ok" : "FAILED", world.m_Center.x, world.m_Center.y,
               world.m_Center.z, world.m_Extent.x, world.m_Extent.y, world.m_Extent.z);
        // The comparison is written so that a NaN difference, which is not less than or equal to
        // anything, counts as a failure.
        s_AllOk = s_AllOk && difference <= kFrameTolerance;
        GetGfxDevice()->EndGeometryJobFrame();
    }
    skinnedarm::DestroyArm(arm);
    printf("  hash of the frames: %016llx\n", static_cast<unsigned long long>(hash));
    return hash;
}

// ---- GPU against CPU ----

void RunGPU(Mesh& mesh, PlayerSettings& settings, int frames)
{
    // A device without transform feedback counts as a failed check, not as a skipped section.
    printf("== GPU path (transform feedback: %s)\n", gGraphicsCaps.hasTransformFeedback ? "yes" : "no");
    if (!gGraphicsCaps.hasTransformFeedback)
    {
        Check(false, "the GL core device skins on the GPU");
        return;
    }
    skinnedarm::Arm arm = skinnedarm::MakeArm(&mesh);
    for (int frame = 0; frame < frames; ++frame)
    {
        skinnedarm::Pose(arm, frame, frames);
        // The same pose is skinned twice with only this setting changed. The CPU result is copied
        // out before the second update, because both paths are read back through the same
        // renderer.
        settings.gpuSkinning = false;
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        const std::vector<uint8_t> cpu = ReadSkinnedBuffer(*arm.renderer);
        settings.gpuSkinning = true;
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        // The GPU path leaves no CPU job behind. Without this test a silent fall-back to the CPU
        // would compare equal to itself and pass. It has to come before ReadSkinnedBuffer, which
        // ends the skinning instance.
        const bool onGPU = arm.renderer->GetCurrentSkinningJob() == 0;
        const std::vector<uint8_t> gpu = ReadSkinnedBuffer(*arm.renderer);
        const float difference = skinnedarm::MaxDirectionDifference(cpu, gpu);
        printf("  frame %d: on the GPU %s, against the CPU %g (tolerance %g) %s\n", frame, onGPU ? "yes" : "no", difference, kGPUTolerance,
               onGPU && difference <= kGPUTolerance ? "ok" : "FAILED");
        s_AllOk = s_AllOk && onGPU && difference <= kGPUTolerance;
        GetGfxDevice()->EndGeometryJobFrame();
    }
    // Left off for the sections that follow: RunBadInputs takes a non-zero job ID as proof that a
    // mesh was skinned, which holds only on the CPU path.
    settings.gpuSkinning = false;
    skinnedarm::DestroyArm(arm);
}

// ---- Matrices, bounds, baking ----

void RunMatricesBoundsAndBake(Mesh& mesh)
{
    printf("== skinning matrices, bounds, baking\n");
    skinnedarm::Arm arm = skinnedarm::MakeArm(&mesh);
    // Moving and turning the root makes its matrix differ from identity, so a missing root matrix
    // or a wrong order of the product would show.
    arm.root->SetLocalPositionAndRotation(Vector3f(1, 0.5f, -2), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.4f));
    skinnedarm::Pose(arm, 3, 4);
    Matrix4x4f matrices[2];
    const Matrix4x4f root = arm.root->GetWorldToLocalMatrixNoScale();
    arm.renderer->CalculateSkinningMatrices(root, matrices, 2);
    // Eigen maps the floats column by column, its default order. The values are widened to double
    // so that the expected product adds little rounding of its own, and eval() returns a matrix
    // that owns its data, not an expression over the map.
    auto eigen = [](const Matrix4x4f& m) { return Eigen::Map<const Eigen::Matrix4f>(m.GetPtr()).cast<double>().eval(); };
    Transform* bones[2] = {arm.shoulder, arm.elbow};
    double largest = 0.0;
    for (int b = 0; b < 2; ++b)
    {
        // Read from the right: the bind pose takes a mesh vertex into the bone's space, the bone's
        // matrix takes it to the world, and the root matrix brings it into the root's space.
        const Eigen::Matrix4d expected = eigen(root) * eigen(bones[b]->GetLocalToWorldMatrix()) * eigen(mesh.GetBindposes()[b]);
        // Keeps the largest absolute error of a single matrix element over both bones.
        largest = std::max(largest, (eigen(matrices[b]) - expected).cwiseAbs().maxCoeff());
    }
    printf("  R x pose x bind pose against Eigen: %g\n", largest);
    Check(largest < 1e-5, "skinning matrices");

    MinMaxAABB local;
    arm.renderer->CalculateRootLocalSpaceBounds(local);
    PrintBox("bounds from the bones in the root's space", AABB(local));
    Mesh* baked = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Set before baking and left unchanged, so that the reference computed further down uses the
    // same weight as the bake.
    arm.renderer->SetBlendShapeWeight(0, 100.0f);
    arm.renderer->BakeMesh(*baked);
    // ExtractVertexArray writes through a bare pointer, so the vector is sized to the vertex count
    // first.
    std::vector<Vector3f> positions(baked->GetVertexCount());
    baked->ExtractVertexArray(positions.data());
    printf("  baked mesh: %u vertices, %u indices, bone weights %zu\n", baked->GetVertexCount(), baked->GetTotalIndexCount(),
           baked->GetBoneWeights().size());
    // The first, sixth, middle and last vertices are printed as samples, so the mesh needs at
    // least six.
    for (size_t v : {size_t(0), size_t(5), positions.size() / 2, positions.size() - 1})
        printf("  baked vertex %zu: (%.4f, %.4f, %.4f)\n", v, positions[v].x, positions[v].y, positions[v].z);
    PrintBox("baked bounds", baked->GetBounds());
    const std::vector<uint8_t> reference = skinnedarm::ReferenceSkinnedStream(*arm.renderer);
    // The length comes from the baked mesh's own stream 0, so the comparison also relies on that
    // stream having the layout of the skinned one.
    const size_t bytes = size_t(baked->GetVertexData().GetStream(0).stride) * baked->GetVertexCount();
    Check(skinnedarm::MaxDifference(reference, baked->GetVertexData().GetStreamDataPtr(0), bytes) <= kFrameTolerance, "bake equals the skinning");
    DestroySingleObject(baked);
    skinnedarm::DestroyArm(arm);
}

// ---- The cases the kernels and weights keep ----

void RunCases(Mesh& mesh)
{
    printf("== cases\n");
    // One vertex of ten floats: position, normal, and a tangent of four. That gives the offsets 12
    // and 24 and the stride of 40 bytes used below.
    float vertex[10] = {2, 4, 6, 0, 1, 0, 1, 0, 0, -1}, out[10] = {};
    Matrix4x4f pose = Matrix4x4f::CreateIdentity();
    // Both weights point at bone 0 and sum to 0.5. With an identity pose (2, 4, 6) must come out
    // as (1, 2, 3); a kernel that renormalised the weights would return the input.
    const BoneInfluence half = {{0.25f, 0.25f, 0, 0}, {0, 0, 0, 0}};
    SkinMeshInfo item = {};
    item.bonesPerVertex = 4;
    item.influences = &half;
    item.boneCount = 1;
    item.inVertices = reinterpret_cast<const uint8_t*>(vertex);
    item.outVertices = reinterpret_cast<uint8_t*>(out);
    item.inStride = item.outStride = 40;
    item.normalOffset = 12;
    item.tangentOffset = 24;
    item.skinNormals = item.skinTangents = true;
    item.vertexCount = 1;
    item.poseMatrices = &pose;
    SkinMeshMathLib(item);
    printf("  weights summing to 0.5: (2, 4, 6) -> (%g, %g, %g); tangent w %g\n", out[0], out[1], out[2], out[9]);
    Check(out[0] == 1 && out[1] == 2 && out[2] == 3, "positions halved, not renormalised");
    // The w of a tangent is a sign, so it has to be copied; blended like the rest it would be
    // -0.5.
    Check(out[9] == -1.0f, "tangent w -1 kept");

    const float source[3] = {1, 2, 3};
    const uint32_t extra[2] = {0x12345678u, 0x9ABCDEF0u};
    uint8_t six[24], three[24];
    // The fill marks bytes that were never written. The extra words are chosen so that their bytes
    // differ from 0xCD and a stray copy shows.
    memset(six, 0xCD, sizeof(six));
    memset(three, 0xCD, sizeof(three));
    // The extra data lands after the 12-byte position and is copied in whole 4-byte words: size 6
    // gives one word, bytes 12 to 15, and size 3 gives none.
    TransformVerticesStridedREF(six, pose, 1, reinterpret_cast<const uint8_t*>(source), -1, -1, 12, reinterpret_cast<const uint8_t*>(extra), 8, 6, 0);
    TransformVerticesStridedREF(three, pose, 1, reinterpret_cast<const uint8_t*>(source), -1, -1, 12, reinterpret_cast<const uint8_t*>(extra), 8, 3, 0);
    Check(memcmp(six + 12, extra, 4) == 0 && six[16] == 0xCD, "extra size 6 copies one word");
    Check(three[12] == 0xCD, "extra size 3 copies none");

    // Works on a copy, so the mesh shared by the other sections keeps its single channel. Channel
    // 0 is kept and three more are added.
    BlendShapeData four = mesh.GetBlendShapeData();
    four.channels.resize(4);
    for (int c = 1; c < 4; ++c)
        InitializeChannel(("Extra" + std::to_string(c)).c_str(), 0, 1, four.channels[c]);
    Mesh* fourChannels = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    // The swap hands the four channels to the new mesh, so the local variable no longer holds them
    // afterwards.
    fourChannels->SwapBlendShapeData(four);
    skinnedarm::Arm arm = skinnedarm::MakeArm(fourChannels);
    // Setting index 2 has to lengthen the weight list to the channel count, with the weights that
    // were not set reading 0.
    arm.renderer->SetBlendShapeWeight(2, 0.5f);
    const dynamic_array<float>& weights = arm.renderer->GetBlendShapeWeights();
    printf("  SetBlendShapeWeight (2, 0.5) on 4 channels: (%g, %g, %g, %g)\n", weights[0], weights[1], weights[2], weights[3]);
    Check(weights.size() == 4 && weights[0] == 0 && weights[1] == 0 && weights[2] == 0.5f && weights[3] == 0, "weights grown to the channels");
    // 4 is the first index past the four channels, so it must be refused with one message and no
    // further growth.
    arm.renderer->SetBlendShapeWeight(4, 1.0f);
    const std::string logged = TakeLoggedLine();
    printf("  index 4: \"%s\"\n", logged.c_str());
    Check(logged == "Array index (4) is out of bounds (size=4)", "an index past the channels is refused");
    // The arm goes first because its renderer still uses the mesh.
    skinnedarm::DestroyArm(arm);
    DestroySingleObject(fourChannels);
}

// ---- The bindings ----

void RunBindings()
{
    printf("== animation bindings\n");
    using namespace VezodEngine::Animation;
    // The animation module's IAnimation is live from start-up, and the
    // renderer class registered its bindings with it then.
    Check(GetIAnimation() != nullptr && GetRendererAnimationBinding() != nullptr, "the renderer bindings registered with the animation module");
    // The failure is already recorded by the check above; returning here avoids dereferencing the
    // missing binding.
    if (GetRendererAnimationBinding() == nullptr)
        return;
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(Object::Produce(kMeshRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
    renderer.SetMaterialCount(2);
    const IAnimationBinding& slots = *GetRendererAnimationBinding();
    const IAnimationBinding& properties = *GetRendererMaterialAnimationBinding();
    GenericBinding slot, far, red, rg;
    BoundCurve boundSlot, boundFar, boundRed;
    // No animator drives these curves, so the target that BindValue and the setters work on is
    // filled in by hand.
    boundSlot.targetObject = boundFar.targetObject = boundRed.targetObject = &renderer;
    const bool slotBinds = slots.GenerateBinding("m_Materials.Array.data[1]", true, slot);
    const int slotType = slots.BindValue(renderer, slot, boundSlot);
    // 701 and 702 are bare instance IDs. Only the ID held by the slot is compared, so no material
    // has to be created.
    slots.SetPPtrValue(boundSlot, 701);
    // The name alone does not tell how many slots a renderer has. Slot 5 is therefore tried on a
    // renderer with two: the write must be dropped and the read must give 0.
    slots.GenerateBinding("m_Materials.Array.data[5]", true, far);
    slots.BindValue(renderer, far, boundFar);
    slots.SetPPtrValue(boundFar, 702);
    printf("  m_Materials.Array.data[1]: bound %s (type %d); after setting 701 the slot holds %d; slot 5 set to 702 on 2 slots reads %d\n",
           slotBinds ? "yes" : "no", slotType, renderer.GetMaterial(1).GetInstanceID(), slots.GetPPtrValue(boundFar));
    Check(slotBinds && slotType == 21 && renderer.GetMaterial(1).GetInstanceID() == 701 && slots.GetPPtrValue(boundFar) == 0, "material slot");
    const bool redBinds = properties.GenerateBinding("material._Color.r", false, red);
    const int redType = properties.BindValue(renderer, red, boundRed);
    properties.SetFloatValue(boundRed, 0.25f);
    ColorRGBAf color;
    Rizuzev::FastPropertyName colorName;
    colorName.Init("_Color");
    // The block is tested before it is asked for the colour, since a renderer without custom
    // properties has none. The short circuit then leaves the colour as constructed.
    const bool inBlock = renderer.GetCustomProperties() != nullptr && renderer.GetCustomProperties()->GetColor(colorName, color);
    printf("  material._Color.r: bound %s (type %d); set 0.25, the block's colour (%g, %g, %g, %g), read back %g\n", redBinds ? "yes" : "no", redType,
           color.r, color.g, color.b, color.a, properties.GetFloatValue(boundRed));
    // 0.25 has an exact binary form, so comparing the floats for equality is sound here.
    Check(redBinds && redType == 100002 && inBlock && color.r == 0.25f && properties.GetFloatValue(boundRed) == 0.25f, "material property");
    // One float curve drives one component, so a name with two of them must not bind.
    Check(!properties.GenerateBinding("material._Color.rg", false, rg), "material._Color.rg refused");
    Check(!slots.GenerateBinding("m_Materials.Array.data[-2]", true, rg), "m_Materials.Array.data[-2] refused");
    DestroySingleObject(&renderer);
}

// ---- Bad input ----

// A stored renderer whose quality is 3.
struct OlderSkinnedLayout
{
    PPtr<Vezod::GameObject> gameObject;
    int32_t quality = 3;
    // Just these two fields are written, under the names the renderer is read by. The rest of the
    // renderer's data is absent, so the reading has to be tolerant.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(quality, "m_Quality");
    }
};

void RunBadInputs()
{
    printf("== bad input\n");
    OlderSkinnedLayout layout;
    SkinnedMeshRenderer& read = *static_cast<SkinnedMeshRenderer*>(Object::Produce(kSkinnedMeshRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ReadTolerantly(read, StoreLayout(layout, "SkinnedMeshRenderer"));
    printf("  stored m_Quality 3 reads as %d\n", read.GetQuality());
    Check(read.GetQuality() == 0, "quality 3 reads as automatic");
    DestroySingleObject(&read);

    // Skins one frame of a fresh arm after the given change, and returns whether it was skinned
    // together with its bytes. The bytes are copied out because the arm is destroyed here; the
    // mesh stays with the caller, who also takes the logged message.
    auto frameOf = [](Mesh* mesh, auto&& change) {
        skinnedarm::Arm arm = skinnedarm::MakeArm(mesh);
        change(arm);
        // Messages from building and changing the arm are dropped, so the log holds only what the
        // update said, plus whatever the tear-down adds.
        s_Log.clear();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNoCloth);
        // Read before ReadSkinnedBuffer ends the job. A refused mesh leaves the ID at 0, and its
        // buffer is then not read at all.
        const bool skinned = arm.renderer->GetCurrentSkinningJob() != 0;
        const std::vector<uint8_t> bytes = skinned ? ReadSkinnedBuffer(*arm.renderer) : std::vector<uint8_t>();
        skinnedarm::DestroyArm(arm);
        return std::make_pair(skinned, bytes);
    };

    Mesh* missingBone = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    dynamic_array<BoneInfluence> weights(kMemTempAlloc);
    weights.assign(missingBone->GetBoneWeights().begin(), missingBone->GetBoneWeights().end());
    // The arm has two bind poses, so 0 and 1 are valid and 2 is the first index that is not. The
    // weights are edited in a copy and set back as a whole.
    weights[3].boneIndex[0] = 2;
    missingBone->SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size()));
    bool skinned = frameOf(missingBone, [](skinnedarm::Arm&) {}).first;
    std::string logged = TakeLoggedLine();
    printf("  a bone index at the bind-pose count (2): \"%s\", skinned %s\n", logged.c_str(), skinned ? "yes" : "no");
    Check(!skinned && logged == "Bone influences do not match bones.", "influences of a missing bone");
    DestroySingleObject(missingBone);

    Mesh* mesh = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    // The mesh itself is intact here; only the renderer's bone list is shorter than the mesh's two
    // bind poses.
    skinned = frameOf(mesh, [](skinnedarm::Arm& arm) {
                  dynamic_array<PPtr<Transform>> one(kMemTempAlloc);
                  one.push_back(PPtr<Transform>(arm.shoulder));
                  arm.renderer->SetBones(one);
              }).first;
    logged = TakeLoggedLine();
    printf("  1 bone for 2 bind poses: \"%s\", skinned %s\n", logged.c_str(), skinned ? "yes" : "no");
    Check(!skinned && !logged.empty(), "fewer bones than bind poses");
    DestroySingleObject(mesh);

    Mesh* wide = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    // Puts the channels into a single stream; with colour added the skinned stream grows wider.
    // The check tests the stride too, so it cannot pass on a stream that never exceeded 48 bytes.
    VertexStreamsLayout oneStream = {{kShaderChannelMaskAll, 0, 0, 0}};
    wide->ResizeVertices(wide->GetVertexCount(), wide->GetAvailableChannels() | kShaderChannelMaskColor, 0, VertexLayouts::kVertexChannelsDefault, oneStream);
    const int stride = wide->GetVertexData().GetStream(0).stride;
    skinned = frameOf(wide, [](skinnedarm::Arm&) {}).first;
    logged = TakeLoggedLine();
    printf("  a skinned stream of %d bytes: \"%s\", skinned %s\n", stride, logged.c_str(), skinned ? "yes" : "no");
    Check(!skinned && stride > 48 && !logged.empty(), "stride above 48");
    DestroySingleObject(wide);

    Mesh* nan = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    weights.assign(nan->GetBoneWeights().begin(), nan->GetBoneWeights().end());
    // Only the second weight of vertex 5 is spoiled, so the NaN must reach that vertex and no
    // farther than that.
    weights[5].weight[1] = std::nanf("");
    nan->SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size()));
    // The quality is set explicitly and not left automatic, so that the spoiled second weight is
    // sure to be used.
    const auto result = frameOf(nan, [](skinnedarm::Arm& arm) { arm.renderer->SetQuality(4); });
    float x5 = 0, x6 = 0;
    // Vertex 6 ends at byte 7 * 40 = 280, so this covers both reads. With fewer bytes x5 stays 0
    // and the isnan check fails.
    if (result.second.size() >= 7 * 40)
    {
        memcpy(&x5, result.second.data() + 5 * 40, 4);
        memcpy(&x6, result.second.data() + 6 * 40, 4);
    }
    printf("  a NaN weight at vertex 5: vertex 5 x %g, vertex 6 x %g\n", x5, x6);
    Check(result.first && std::isnan(x5) && std::isfinite(x6), "a NaN weight spoils only its vertex");
    DestroySingleObject(nan);
}

int RunDemo(int frames, int workers)
{
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    // The animation module's interfaces come first, as at player start-up:
    // the renderer classes register their curve bindings with them.
    InitializeAnimationModuleInterfaces();
    InitializeRendererClasses();
    Vezod::GameObject::InitializeMessageHandlers();
    SetLogEntryHandler(QuietConsole);
    AddCleanLogEntryHandler(CaptureLog);

    // Set before the device is created, because the demo has no window to show.
    SetGraphicsBatchMode(true);
    InstallGLPlayerDevice();
    SetGraphicsAPIList(&s_GLCoreOnlyList);
    // The second test is reached only if a device was made. It makes sure the renderer is GL core,
    // which the buffer casts and the GL readback depend on.
    if (!InitializeGfxDevice() || GetGfxDevice()->GetRenderer() != kGfxRendererOpenGLCore)
    {
        fprintf(stderr, "vezod-skin-demo: no GL core device could be made\n");
        return 1;
    }
    // Looked up once the device, and with it a GL context, exists.
    s_ReadBuffer = reinterpret_cast<GetNamedBufferSubDataFunc>(eglGetProcAddress("glGetNamedBufferSubData"));
    // Drops the messages of the device's start-up, which would otherwise be counted by the first
    // TakeLoggedLine.
    s_Log.clear();
    PlayerSettings* settings = static_cast<PlayerSettings*>(Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    // The skinning code finds its settings through the manager context, so RunGPU can switch paths
    // by changing this one object.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);

    Mesh* mesh = skinnedarm::MakeArmMesh(skinnedarm::ArmShape());
    printf("vezod-skin-demo: a two-bone arm of %u vertices in a %d-byte skinned stream, blend-shape channel \"%s\"; renderer %d\n",
           mesh->GetVertexCount(), mesh->GetVertexData().GetStream(0).stride, GetChannelName(mesh->GetBlendShapeData(), 0),
           GetGfxDevice()->GetRenderer());
    const uint64_t none = RunFrames(*mesh, 0, frames);
    const uint64_t one = RunFrames(*mesh, 1, frames);
    const uint64_t many = RunFrames(*mesh, workers, frames);
    printf("== the frames with 0, 1 and %d workers\n", workers);
    // The hashes are compared exactly, without the tolerance used against the reference: the
    // worker count may not change a single bit.
    Check(none == one && one == many, "equal whatever the worker count");
    RunGPU(*mesh, *settings, frames);
    RunMatricesBoundsAndBake(*mesh);
    RunCases(*mesh);
    RunBindings();
    RunBadInputs();

    DestroySingleObject(mesh);
    // The context's pointer is cleared before the settings are destroyed, so it never points at a
    // dead object.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(settings);
    // The cached vertex formats are released while the device still exists, because they belong to
    // it.
    GetMeshVertexFormatManager().ReleaseAll();
    DestroyGfxDevice();
    SetGraphicsAPIList(nullptr);
    if (JobQueueCreated())
        DestroyJobQueue();
    RemoveCleanLogEntryHandler(CaptureLog);
    SetLogEntryHandler(nullptr);
    printf("vezod-skin-demo: %s\n", s_AllOk ? "ok" : "FAILED");
    return s_AllOk ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    // The default of 3 workers and the minimum of 2 keep the third run different from those with 0
    // and 1, which are always made.
    int frames = 8, workers = 3;
    for (int i = 1; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        // A missing, malformed or out-of-range value makes the condition false, and the argument
        // falls through to the usage message and status 2. On success the extra step skips the
        // value just read.
        if (strcmp(argv[i], "--frames") == 0 && hasValue && ParseCount(argv[i + 1], 1, 1000, frames))
            ++i;
        else if (strcmp(argv[i], "--workers") == 0 && hasValue && ParseCount(argv[i + 1], 2, JobQueue::kMaxWorkerCount, workers))
            ++i;
        else
        {
            fprintf(stderr, "usage: vezod-skin-demo [--frames N (1-1000)] [--workers N (2-128)]\n");
            return 2;
        }
    }
    // The main thread is marked and the memory manager started before the registered initialisers
    // run; their clean-up comes last, after RunDemo has returned.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    const int result = RunDemo(frames, workers);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}
