/*
 * Draws the sky behind a camera from a material, and builds the two meshes it is drawn on.
 * RenderSkybox sets the matrices, has SetupSun fill the light constants, then picks one draw per
 * cube face or one sphere draw per suitable pass. Both routes set a pass on the material before
 * calling DrawSky with a buffer and format from the generator's getters. Those getters fill
 * s_Buffers on first use, and ReleaseSkyboxVertexBuffers drops the buffers again.
 */
#include "Runtime/Environment/Skybox.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Batching/RenderableMesh.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderPass.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(Skybox, kObjectClassFlagsNone)

void RegisterClass_Skybox()
{
    RegisterInitializeClassCallback(kSkyboxClassID, &Skybox::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_SkyboxRegistration(kSkyboxClassID, RegisterClass_Skybox);

// Tested against zero, not as a flag, so nested raises can be counted: the sun colour returns once
// the value is back at zero.
int Skybox::m_DisableSun = 0;

namespace
{
const TransferMetaFlags kSkyboxFieldFlags = static_cast<TransferMetaFlags>(0x800);
const uint32_t kSkyChannels = kShaderChannelMaskVertex | kShaderChannelMaskColor | kShaderChannelMaskTexCoord0;
const uint32_t kOpaqueWhite = 0xFFFFFFFFu;

int VectorIndex(const char* name)
{
    int index = -1;
    IsVectorBuiltinParam(name, &index);
    return index;
}

void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    const int index = VectorIndex(name);
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), value);
}

// Returns null at the first gap between material, shader and runtime shader. The shader is handed
// back by reference because SetPassFast needs it as well as the pass.
Rizuzev::SubShader* ActiveSubShader(Vezod::Material* material, Shader*& shader)
{
    shader = material != nullptr ? material->GetShader() : nullptr;
    Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return nullptr;
    return &runtime->GetActiveSubShader();
}

void DrawSky(VertexBuffer* buffer, uint32_t stride, MeshVertexFormat* format, const ChannelAssigns& channels, uint32_t firstVertex,
             uint32_t vertexCount)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr || buffer == nullptr || format == nullptr)
        return;
    MeshBuffers buffers;
    buffers.vertexStreamCount = 1;
    buffers.vertexStreams[0] = VertexStreamSource(buffer, stride);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    AddDefaultStreamsToMeshBuffers(buffers, range, channels.GetSourceMap(), format->GetChannelMask());
    VertexDeclaration* declaration = format->GetVertexDeclaration(channels.GetSourceMap());
    device->DrawBuffers(nullptr, buffers.vertexStreams, buffers.vertexStreamCount, &range, 1, declaration, channels);
}

// ---- The sky meshes ----

typedef SkyboxGenerator::CubemapSkyboxVertex SphereVertex;

// What the getters cache. The vertex buffers are created in this file and deleted by
// ReleaseSkyboxVertexBuffers; the formats come from the format manager and stay cached across a
// release. cubemapVertexCount is nonzero only while cubemap is set.
struct SkyboxBuffers
{
    VertexBuffer* sixFace = nullptr;
    VertexBuffer* cubemap = nullptr;
    MeshVertexFormat* sixFaceFormat = nullptr;
    MeshVertexFormat* cubemapFormat = nullptr;
    int cubemapVertexCount = 0;
};
SkyboxBuffers s_Buffers;

// Puts a point on the unit sphere and uses the same three numbers as its cube-map direction: (0.5,
// 0.5, 0) gives (0.7071, 0.7071, 0) in both position and uvw. The zero vector has no direction and
// must not be passed.
SphereVertex MakeVertex(Vector3f p)
{
    p = Normalize(p);
    SphereVertex v;
    v.position[0] = v.uvw[0] = p.x;
    v.position[1] = v.uvw[1] = p.y;
    v.position[2] = v.uvw[2] = p.z;
    v.color = kOpaqueWhite;
    return v;
}

Vector3f PositionOf(const SphereVertex& v)
{
    return Vector3f(v.position[0], v.position[1], v.position[2]);
}

// The average of two sphere points lies inside the sphere, so MakeVertex pushes it back out.
// Opposite points would average to zero, but the octahedron's edges span only 90 degrees.
SphereVertex Midpoint(const SphereVertex& a, const SphereVertex& b)
{
    return MakeVertex((PositionOf(a) + PositionOf(b)) * 0.5f);
}

void AppendTriangle(dynamic_array<SphereVertex>& out, const SphereVertex& a, const SphereVertex& b, const SphereVertex& c)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// Cuts each triangle into four at its edge midpoints, all with the winding of the source, so they
// keep facing the same way. The two arrays must be distinct, because out is cleared before in is
// read.
void SubdivideUniform(const dynamic_array<SphereVertex>& in, dynamic_array<SphereVertex>& out)
{
    out.clear();
    out.reserve(in.size() * 4);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const SphereVertex &p0 = in[i], &p1 = in[i + 1], &p2 = in[i + 2];
        const SphereVertex m01 = Midpoint(p0, p1), m12 = Midpoint(p1, p2), m20 = Midpoint(p2, p0);
        AppendTriangle(out, p0, m01, m20);
        AppendTriangle(out, m01, p1, m12);
        AppendTriangle(out, m12, m20, m01);
        AppendTriangle(out, p2, m20, m12);
    }
}

// Refines only triangles whose three corners all lie within band of the horizon (y = 0). A
// triangle with even one corner outside is copied unchanged, so out still covers the whole sphere.
// Here too, in and out must be different arrays.
void SubdivideHorizon(const dynamic_array<SphereVertex>& in, float band, dynamic_array<SphereVertex>& out)
{
    out.clear();
    out.reserve(in.size() * 2);
    for (size_t i = 0; i + 2 < in.size(); i += 3)
    {
        const SphereVertex* p[3] = {&in[i], &in[i + 1], &in[i + 2]};
        if (!(std::fabs(p[0]->position[1]) <= band && std::fabs(p[1]->position[1]) <= band && std::fabs(p[2]->position[1]) <= band))
        {
            AppendTriangle(out, *p[0], *p[1], *p[2]);
            continue;
        }
        const float d01 = std::fabs(p[0]->position[1] - p[1]->position[1]);
        const float d12 = std::fabs(p[1]->position[1] - p[2]->position[1]);
        const float d20 = std::fabs(p[2]->position[1] - p[0]->position[1]);
        int edge;  // the edge's first end in cyclic order
        // Picks the edge whose ends are closest in height, the one running most nearly along the
        // horizon. Corner heights 0, 0 and 0.2 give differences 0, 0.2 and 0.2, so edge 0 wins: A
        // and B are the level corners and P is the one at 0.2.
        if (d01 < d12 && d01 < d20)
            edge = 0;
        else if (d12 < d01 && d12 < d20)
            edge = 1;
        else
            edge = 2;
        const SphereVertex& A = *p[edge];
        const SphereVertex& B = *p[(edge + 1) % 3];
        const SphereVertex& P = *p[(edge + 2) % 3];
        // Only the two sides that lead to P are cut. A-B stays whole, so the pass adds rows near
        // the horizon without adding columns.
        const SphereVertex M1 = Midpoint(A, P), M2 = Midpoint(B, P);
        AppendTriangle(out, P, M1, M2);
        // The remaining four-sided piece A, B, M2, M1 is split along its shorter diagonal, which
        // avoids thin triangles; equal lengths take A-M2. Both branches keep the source winding.
        if (SqrMagnitude(PositionOf(M2) - PositionOf(A)) <= SqrMagnitude(PositionOf(M1) - PositionOf(B)))
        {
            AppendTriangle(out, M2, M1, A);
            AppendTriangle(out, M2, A, B);
        }
        else
        {
            AppendTriangle(out, M1, A, B);
            AppendTriangle(out, M2, M1, B);
        }
    }
}

// Null means no device or no buffer. The getters store that null and so try again on their next
// call.
VertexBuffer* UploadVertices(const void* data, size_t size)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return nullptr;
    VertexBuffer* buffer = device->CreateVertexBuffer();
    if (buffer != nullptr)
        device->UpdateVertexBuffer(buffer, static_cast<GfxBufferMode>(0), static_cast<GfxBufferLabel>(0), size, data, 0);
    return buffer;
}
}  // namespace

Vezod::Material* GetSkyboxComponentMaterial(const Camera& camera)
{
    Vezod::GameObject* owner = camera.GetGameObjectPtr();
    Vezod::Component* component = owner != nullptr ? owner->QueryComponentExactTypeImplementation(kSkyboxClassID) : nullptr;
    Skybox* skybox = static_cast<Skybox*>(component);
    return skybox != nullptr && skybox->GetEnabled() ? skybox->GetMaterial() : nullptr;
}

// ---------------------------------------------------------------------------
// The component

Skybox::Skybox(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Skybox::~Skybox() = default;

void Skybox::SetMaterial(Vezod::Material* material)
{
    m_CustomSkybox = PPtr<Object>(material);
}

// The reference is typed as Object, so the class check must come before the cast. A reference to
// another kind of object reads as null, just like an empty one.
Vezod::Material* Skybox::GetMaterial() const
{
    Object* object = m_CustomSkybox;
    return object != nullptr && object->IsDerivedFrom(kMaterialClassID) ? static_cast<Vezod::Material*>(object) : nullptr;
}

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The field is declared as a reference to Object but transferred under a Material type string.
    // That string and the field name are part of the serialised form, so changing either affects
    // saved data.
    transfer.TransferWithTypeString(m_CustomSkybox, "m_CustomSkybox", "PPtr<Material>", kSkyboxFieldFlags);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Skybox)

// ---------------------------------------------------------------------------
// Drawing

void Skybox::SetupSun(const Camera*, GfxDevice& device)
{
    Light* sun = nullptr;
    if (RenderSettings* settings = GetRenderSettingsPtr())
        sun = settings->GetSun();
    Vector3f direction(0.0f, 0.0f, -1.0f);
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    if (sun != nullptr)
    {
        Vezod::GameObject* owner = sun->GetGameObjectPtr();
        // Turns the light's own -Z axis into world space. A sun without an object or transform
        // keeps the default direction but can still supply its colour.
        if (Transform* transform = owner != nullptr ? QueryTransform(*owner) : nullptr)
            direction = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
        if (m_DisableSun <= 0)
            color = sun->GetFinalColor();
    }
    SetBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    SetBuiltinVector(device, "_LightColor0", Vector4f(color.r, color.g, color.b, color.a));
    if (Rizuzev::g_SharedPassContext != nullptr)
        SetVertexLightShaderParams(0, nullptr, *Rizuzev::g_SharedPassContext);
    for (const char* name : {"vezod_SHAr", "vezod_SHAg", "vezod_SHAb", "vezod_SHBr", "vezod_SHBg", "vezod_SHBb", "vezod_SHC"})
        SetBuiltinVector(device, name, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

// The pass index doubles as the face index, so a face must be below both 6 and the pass count.
// Face 2, for example, uses pass 2 and the six vertices from 12 to 17, the +X side.
void Skybox::RenderSingleFace(Vezod::Material* material, int face)
{
    Shader* shader = nullptr;
    Rizuzev::SubShader* subShader = ActiveSubShader(material, shader);
    if (subShader == nullptr || face < 0 || face >= 6 || face >= subShader->GetPassCount() || Rizuzev::g_SharedPassContext == nullptr)
        return;
    Rizuzev::Pass* pass = subShader->GetPass(face);
    if (pass->GetType() != Rizuzev::Pass::kPassNormal)
        return;
    const ChannelAssigns* channels = material->SetPassFast(pass, *Rizuzev::g_SharedPassContext, shader, face, true);
    if (channels == nullptr)
        return;
    DrawSky(SkyboxGenerator::GetSixFaceSkyboxVB(), sizeof(SkyboxGenerator::SixFaceSkyboxVertex), SkyboxGenerator::GetSixFaceSkyboxVertexFormat(),
            *channels, static_cast<uint32_t>(face * 6), 6);
}

// Draws the whole sphere once per accepted pass, in shader order. A pass that is unsuitable or
// can't be set is skipped without ending the loop.
void Skybox::RenderAllFaces(Vezod::Material* material)
{
    Shader* shader = nullptr;
    Rizuzev::SubShader* subShader = ActiveSubShader(material, shader);
    if (subShader == nullptr || Rizuzev::g_SharedPassContext == nullptr)
        return;
    for (int index = 0; index < subShader->GetPassCount(); ++index)
    {
        Rizuzev::Pass* pass = subShader->GetPass(index);
        const int lightMode = pass->GetState().m_LightMode;
        if (pass->GetType() != Rizuzev::Pass::kPassNormal ||
            (lightMode != Rizuzev::kPassAlways && lightMode != Rizuzev::kPassVertex && lightMode != Rizuzev::kPassForwardBase))
            continue;
        const ChannelAssigns* channels = material->SetPassFast(pass, *Rizuzev::g_SharedPassContext, shader, index, true);
        if (channels == nullptr)
            continue;
        DrawSky(SkyboxGenerator::GetCubemapSkyboxVB(), sizeof(SkyboxGenerator::CubemapSkyboxVertex), SkyboxGenerator::GetCubemapSkyboxVertexFormat(),
                *channels, 0, static_cast<uint32_t>(SkyboxGenerator::GetCubemapSkyboxVertexCount()));
    }
}

// Centres the mesh on the camera, so moving never brings the sky nearer. Stereo cameras keep the
// projection already on the device, so the mesh must fit inside its far plane; others get a
// projection without a far limit and a mesh well beyond theirs.
void Skybox::RenderSkybox(Vezod::Material* material, const Camera& camera)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    DeviceMVPMatricesState saved(*device);
    Matrix4x4f world;
    if (camera.GetStereoEnabled())
    {
        // 0.57735026 is 1/sqrt(3), which undoes the centre-to-corner distance of a cube with
        // corners at plus or minus 1. With far = 1000 the scale is about 571.6 and the corners lie
        // at 990, just inside the far plane.
        const float scale = camera.GetFar() * 0.99f * 0.57735026f;
        world.SetScale(Vector3f(scale, scale, scale));
        world.SetPosition(camera.GetPosition());
        device->SetWorldMatrix(world);
    }
    else
    {
        const float nearPlane = camera.GetNear() * 0.01f;
        const float scale = camera.GetFar() * 10.0f;
        world.SetScale(Vector3f(scale, scale, scale));
        world.SetPosition(camera.GetPosition());
        Matrix4x4f projection = Matrix4x4f::identity;
        if (!camera.GetOrthographic())
            camera.GetSkyboxProjectionMatrix(nearPlane, projection);
        // Replaces the depth terms, so it must follow the call that fills the matrix. For a
        // perspective camera, depth at view distance d becomes 0.999999 - 1.999999 * nearPlane /
        // d: -1 at the near plane, then rising towards 0.999999 but never reaching 1, so nothing
        // is cut off at the far end. A camera near of 0.3 gives a nearPlane of 0.003.
        projection[10] = -0.999999f;
        projection[11] = -1.0f;
        projection[14] = nearPlane * -1.999999f;
        device->SetWorldMatrix(world);
        device->SetProjectionMatrix(projection);
    }
    SetupSun(&camera, *device);
    Shader* shader = material->GetShader();
    Rizuzev::IntShader* runtime = shader != nullptr ? shader->GetRizuzevShader() : nullptr;
    const bool lit = runtime != nullptr && runtime->HasLitPasses();
    // Exactly six passes, none of them lit, means a six-sided sky with one pass per face. Any
    // other shader goes to the sphere, so a lit shader that happens to have six passes isn't split
    // into faces.
    if (material->GetPassCount() == 6 && !lit)
    {
        for (int face = 0; face < 6; ++face)
            RenderSingleFace(material, face);
    }
    else
        RenderAllFaces(material);
}

// ---------------------------------------------------------------------------
// The generator

namespace SkyboxGenerator
{
    // Fills a static array on the first call, so the returned pointer stays valid. Faces come in
    // the order +Z, -Z, +X, -X, +Y, -Y, and RenderSingleFace relies on face f starting at vertex
    // 6f. The stereo scale in RenderSkybox relies on corners at plus or minus 1.
    const SixFaceSkyboxVertex* GetSixFaceSkyboxVertices()
    {
        // Per face the square's corners 1-2-3-4 (position, uv), written out as
        // the triangles 1-2-3 and 1-3-4.
        struct Corner
        {
            float x, y, z, u, v;
        };
        static const Corner kFaces[6][4] = {
            {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
            {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
            {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
            {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
            {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
            {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}}};
        static SixFaceSkyboxVertex s_Vertices[36];
        static bool s_Built = false;
        if (!s_Built)
        {
            static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
            for (int face = 0; face < 6; ++face)
                for (int i = 0; i < 6; ++i)
                {
                    const Corner& c = kFaces[face][kOrder[i]];
                    SixFaceSkyboxVertex& v = s_Vertices[face * 6 + i];
                    v.position[0] = c.x, v.position[1] = c.y, v.position[2] = c.z;
                    v.color = kOpaqueWhite;
                    v.uv[0] = c.u, v.uv[1] = c.v;
                }
            s_Built = true;
        }
        return s_Vertices;
    }

    // Three uniform passes take the octahedron's 24 vertices to 96, 384 and 1536. The horizon
    // passes have to come after them: each octahedron triangle has a corner at a pole, where |y| =
    // 1, so none would meet the band test uncut. With horizonPasses at 0 the result is the
    // 1536-vertex sphere.
    void BuildCubemapSkyboxVertices(int horizonPasses, dynamic_array<CubemapSkyboxVertex>& out)
    {
        static const float kOcta[24][3] = {{0, 1, 0},  {0, 0, -1}, {1, 0, 0},  {0, 1, 0},  {1, 0, 0},  {0, 0, 1},  {0, 1, 0},  {0, 0, 1},
                                           {-1, 0, 0}, {0, 1, 0},  {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0},  {0, 0, -1}, {0, -1, 0},
                                           {0, 0, 1},  {1, 0, 0},  {0, -1, 0}, {-1, 0, 0}, {0, 0, 1},  {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}};
        dynamic_array<CubemapSkyboxVertex> a(kMemTempAlloc), b(kMemTempAlloc);
        for (const auto& p : kOcta)
            a.push_back(MakeVertex(Vector3f(p[0], p[1], p[2])));
        for (int pass = 0; pass < 3; ++pass)
        {
            SubdivideUniform(a, b);
            a.swap(b);
        }
        for (int pass = 0; pass < horizonPasses; ++pass)
        {
            // The band halves on each pass: |y| up to 0.5 on the first, 0.25 on the second.
            SubdivideHorizon(a, std::pow(0.5f, static_cast<float>(pass + 1)), b);
            a.swap(b);
        }
        out.assign(a.begin(), a.end());
    }

    VertexBuffer* GetSixFaceSkyboxVB()
    {
        if (s_Buffers.sixFace == nullptr)
            s_Buffers.sixFace = UploadVertices(GetSixFaceSkyboxVertices(), 36 * sizeof(SixFaceSkyboxVertex));
        return s_Buffers.sixFace;
    }

    VertexBuffer* GetCubemapSkyboxVB()
    {
        if (s_Buffers.cubemap == nullptr)
        {
            dynamic_array<CubemapSkyboxVertex> vertices(kMemTempAlloc);
            BuildCubemapSkyboxVertices(2, vertices);
            s_Buffers.cubemap = UploadVertices(vertices.data(), vertices.size() * sizeof(CubemapSkyboxVertex));
            s_Buffers.cubemapVertexCount = s_Buffers.cubemap != nullptr ? static_cast<int>(vertices.size()) : 0;
        }
        return s_Buffers.cubemap;
    }

    MeshVertexFormat* GetSixFaceSkyboxVertexFormat()
    {
        if (s_Buffers.sixFaceFormat == nullptr)
            s_Buffers.sixFaceFormat = GetMeshVertexFormatManager().GetDefault(kSkyChannels);
        return s_Buffers.sixFaceFormat;
    }

    MeshVertexFormat* GetCubemapSkyboxVertexFormat()
    {
        if (s_Buffers.cubemapFormat == nullptr)
        {
            ChannelInfo channels[kShaderChannelCount] = {};
            BuildSingleStreamChannelInfo(kSkyChannels, VertexLayouts::kVertexChannelsDefault, channels);
            // The sphere carries a three-part direction where the cube has a two-part uv, so the
            // layout is widened once it has been filled in. The coordinate is the vertex's last
            // member, so position and colour keep their offsets.
            channels[kShaderChannelTexCoord0].dimension = 3;
            s_Buffers.cubemapFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(VertexChannelsInfo(channels));
        }
        return s_Buffers.cubemapFormat;
    }

    // Makes sure the buffer is built before the count is read. RenderAllFaces calls this in the
    // same argument list as GetCubemapSkyboxVB, and C++ leaves the evaluation order open, so
    // otherwise a first draw could pass a count of 0.
    int GetCubemapSkyboxVertexCount()
    {
        GetCubemapSkyboxVB();
        return s_Buffers.cubemapVertexCount;
    }

    // Has to run while the device still exists: without one it returns and leaves the cached
    // pointers as they are.
    void ReleaseSkyboxVertexBuffers()
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        if (device == nullptr)
            return;
        if (s_Buffers.sixFace != nullptr)
            device->DeleteVertexBuffer(s_Buffers.sixFace);
        if (s_Buffers.cubemap != nullptr)
            device->DeleteVertexBuffer(s_Buffers.cubemap);
        s_Buffers.sixFace = nullptr;
        s_Buffers.cubemap = nullptr;
        s_Buffers.cubemapVertexCount = 0;
    }
}  // namespace SkyboxGenerator
