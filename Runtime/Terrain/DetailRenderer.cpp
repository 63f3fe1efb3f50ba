/*
 * Draws the detail objects around a camera from a cache with one mesh per patch and render mode.
 * Each render picks the patches in reach, has missing meshes built through a replaceable builder
 * function, tests their bounds against view distance and frustum, and submits the visible ones as
 * intermediate renderers. A render counter marks the entries in use, so a collecting render can
 * drop the others afterwards. The reload methods erase entries, and the next render that visits
 * those patches builds them again. The cached meshes and the materials per mode belong to the
 * renderer, which destroys them.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Intersection.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"

namespace
{
typedef Rizuzev::FastPropertyName Name;

struct DetailNames
{
    Name cutoff = TerrainPropertyName("_Cutoff");
    Name mainTex = TerrainPropertyName("_MainTex");
    Name maxDistanceSqr = TerrainPropertyName("_maxDistanceSqr");
    Name cameraPosition = TerrainPropertyName("_CameraPosition");
    Name waveAndDistance = TerrainPropertyName("_WaveAndDistance");
    Name wavingTint = TerrainPropertyName("_WavingTint");
    Name cameraRight = TerrainPropertyName("_CameraRight");
    Name cameraUp = TerrainPropertyName("_CameraUp");
};

// The names are looked up on the first call and kept, so later renders pay no lookup.
const DetailNames& DetailPropertyNames()
{
    static const DetailNames s_Names;
    return s_Names;
}

// Indexed by DetailRenderMode, so the order must follow that enum: billboard, vertex lit, waving.
const char* const kDetailShaders[DetailRenderer::kRenderModeCount] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                                                       "Hidden/TerrainEngine/Details/Vertexlit",
                                                                       "Hidden/TerrainEngine/Details/WavingDoublePass"};

Mesh* BuildFromDatabase(TerrainData& data, int patchX, int patchZ, const Vector3f& terrainSize, DetailRenderMode mode, float density)
{
    return data.GetDetailDatabase().BuildMesh(patchX, patchZ, terrainSize, mode, density);
}

// Shared by all detail renderers. Replacing it affects only patches built later; meshes already
// cached stay.
DetailRenderer::MeshBuilder s_MeshBuilder = &BuildFromDatabase;

// Short vectors give zero instead of a division by almost nothing, as happens to the camera's up
// vector when it looks straight down.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > Vector3f::epsilon ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// floor(value), limited to [low, high] in float first: a terrain far away or
// a view distance of 1e30 would otherwise convert out of the int range.
int FloorClamped(float value, int low, int high)
{
    // The negated test also sends NaN to the low limit. With limits -1 and 4, 2.5 gives 2 and 4.7
    // gives 4.
    if (!(value >= float(low)))
        return low;
    if (value >= float(high))
        return high;
    return int(std::floor(value));
}

// Row by row, so patch (1, 2) of a 4 x 4 grid has key 9. Keys are unique only while x is below
// patchCount, and a key holds only for the patch count it was made with.
unsigned int Key(int x, int z, int patchCount)
{
    return unsigned(x) + unsigned(z) * unsigned(patchCount);
}
}  // namespace

void DetailRenderer::SetMeshBuilder(MeshBuilder builder)
{
    s_MeshBuilder = builder;
}

DetailRenderer::MeshBuilder DetailRenderer::GetMeshBuilder()
{
    return s_MeshBuilder;
}

DetailRenderer::DetailRenderer(PPtr<TerrainData> database, const Vector3f& position) : m_Database(database), m_Position(position)
{
    bool fellBack = false;
    for (int mode = 0; mode < kRenderModeCount; ++mode)
    {
        Shader* shader = FindTerrainShader(kDetailShaders[mode]);
        // Each mode falls back on its own, and the message after the loop is logged once however
        // many modes needed it.
        if (shader == nullptr)
        {
            shader = FindTerrainShader("Diffuse");
            fellBack = true;
        }
        // Without the fallback as well the mode has no material, and its
        // patches draw with none.
        if (shader == nullptr)
            continue;
        m_Materials[mode] = Vezod::Material::CreateMaterial(*shader, kTerrainHideAndDontSave, false);
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(DetailPropertyNames().cutoff, 0.375f);
    }
    if (fellBack)
        TerrainLog(kTerrainShadersMissingMessage, kError, 0);
}

DetailRenderer::~DetailRenderer()
{
    // Entries left by Cleanup have a null mesh, which Erase skips, and Cleanup sets the materials
    // to null, so nothing is destroyed twice.
    EraseAll();
    // Owners call Cleanup first; one that did not still leaves no material behind.
    for (Vezod::Material* material : m_Materials)
        if (material != nullptr)
            DestroySingleObject(material);
}

// Destroys the mesh with its entry and invalidates the iterator, so loops must fetch the next one
// before calling it.
void DetailRenderer::Erase(PatchCache& cache, PatchCache::iterator at)
{
    if (at->second.mesh != nullptr)
        DestroySingleObject(at->second.mesh);
    cache.erase(at);
}

void DetailRenderer::EraseAll()
{
    for (PatchCache& cache : m_PatchCache)
        while (!cache.empty())
            Erase(cache, cache.begin());
}

// Returns the patch's entry, building its mesh on first use. The terrain size must be set before,
// as RenderFrom does. The density counts only at build time: a cached mesh keeps the one it was
// built with until it is rebuilt.
DetailPatchRender& DetailRenderer::GrabCachedPatch(int x, int z, DetailRenderMode mode, float density)
{
    TerrainData* data = m_Database;
    const int patchCount = data != nullptr ? data->GetDetailDatabase().GetPatchCount() : 0;
    DetailPatchRender& entry = m_PatchCache[mode][Key(x, z, patchCount)];
    if (!entry.built)
    {
        Mesh* mesh = data != nullptr && s_MeshBuilder != nullptr ? s_MeshBuilder(*data, x, z, m_TerrainSize, mode, density) : nullptr;
        entry.mesh = mesh;
        // A patch with nothing to draw in this mode is remembered as built and empty, so the
        // builder is not asked again on every render.
        entry.meshEmpty = mesh == nullptr;
        entry.x = x;
        entry.z = z;
        entry.built = true;
    }
    // Marks the entry as used in this render, which keeps the collecting pass from erasing it.
    entry.lastUsedRender = m_RenderCount;
    return entry;
}

// Derives position and billboard axes from the camera's transform and hands over to RenderFrom.
// Without a transform the position and both axes stay zero; without a camera the clip matrix is
// the identity.
void DetailRenderer::Render(Camera* camera, float viewDistance, int layer, float density, bool collectDetailPatches)
{
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f up(0.0f, 0.0f, 0.0f), right(0.0f, 0.0f, 0.0f);
    Transform* transform = camera != nullptr && camera->GetGameObjectPtr() != nullptr ? QueryTransform(camera->GetGameObject()) : nullptr;
    if (transform != nullptr)
    {
        position = transform->GetPosition();
        // World up is taken into camera space, loses its depth part and goes back, which leaves
        // the upward direction within the view plane. Billboards thus stay upright when the camera
        // rolls.
        Vector3f local = transform->InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
        local.z = 0.0f;
        up = NormalizeOrZero(transform->TransformDirection(local));
        // For an upright camera this is (0, 0, -1) x (0, 1, 0) = (1, 0, 0) in its own space, its
        // right side. A zero up vector makes right zero too.
        const Vector3f back = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
        right = NormalizeOrZero(Cross(back, up));
    }
    const Matrix4x4f worldToClip = camera != nullptr ? camera->GetWorldToClipMatrix() : Matrix4x4f::identity;
    RenderFrom(camera, position, worldToClip, up, right, viewDistance, layer, density, collectDetailPatches);
}

void DetailRenderer::RenderFrom(Camera* camera, const Vector3f& cameraPosition, const Matrix4x4f& worldToClip, const Vector3f& cameraUp,
                                const Vector3f& cameraRight, float viewDistance, int layer, float density, bool collectDetailPatches)
{
    const DetailNames& names = DetailPropertyNames();
    if (!(density > 0.0f))
        density = 0.0f;
    else if (density > 1.0f)
        density = 1.0f;
    TerrainData* data = m_Database;
    TimeManager* time = GetTimeManagerPtr();
    // Wave time is accumulated, so a new strength changes the pace from now on without a jump in
    // the motion. At strength 0.5, a frame of 0.02 s adds 0.0005.
    if (data != nullptr && time != nullptr && IsWorldPlaying())
        m_WaveTime += time->GetDeltaTime() * data->GetDetailDatabase().GetWavingGrassStrength() * 0.05f;
    // Counted up before any patch is grabbed, so entries of this render differ from older ones.
    // Range and draw count are reset before the early returns, so a render that draws nothing does
    // not report the previous one's numbers.
    ++m_RenderCount;
    m_LastRange = Range();
    m_LastDrawCount = 0;
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int N = details.GetPatchCount();
    // A terrain without extent has no patch positions to divide by.
    if (N <= 0 || !(m_TerrainSize.x > 0.0f) || !(m_TerrainSize.z > 0.0f))
        return;
    // Must come before the atlas is handed to the materials and before meshes are built, since the
    // meshes copy prototype UVs that already point into the atlas.
    details.UpdateDetailPrototypesIfDirty();
    for (Vezod::Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(names.mainTex))
            material->SetTexture(names.mainTex, details.GetAtlasTexture());

    // Camera position relative to the terrain, the space in which meshes and their bounds are
    // built. The frustum planes stay in world space.
    const Vector3f rel = cameraPosition - m_Position;
    Plane planes[6];
    ExtractProjectionPlanes(worldToClip, planes);
    // Adding 0.5 before the floor picks the nearest patch border, and the radius is rounded up
    // with one patch to spare. With 16 patches over 1000 units, a camera at 500 and a view
    // distance of 80, the centre is 8, the radius 3 and the range 5 to 11.
    const int cx = FloorClamped(rel.x * float(N) / m_TerrainSize.x + 0.5f, -1, N);
    const int cz = FloorClamped(rel.z * float(N) / m_TerrainSize.z + 0.5f, -1, N);
    const int rx = FloorClamped(std::ceil(float(N) * viewDistance / m_TerrainSize.x) + 1.0f, 0, N + 1);
    const int rz = FloorClamped(std::ceil(float(N) * viewDistance / m_TerrainSize.z) + 1.0f, 0, N + 1);
    Range range;
    // Clamping keeps the range inside the grid even for a camera far outside it; the border
    // patches it then names are left to the distance test.
    range.minX = std::min(std::max(cx - rx, 0), N - 1);
    range.maxX = std::min(std::max(cx + rx, 0), N - 1);
    range.minZ = std::min(std::max(cz - rz, 0), N - 1);
    range.maxZ = std::min(std::max(cz + rz, 0), N - 1);
    m_LastRange = range;
    const float d2 = viewDistance * viewDistance;

    bool takesPart[kRenderModeCount] = {true, true, true};
    Shader* billboardShader = m_Materials[kDetailRenderBillboard] != nullptr ? m_Materials[kDetailRenderBillboard]->GetShader() : nullptr;
    // Billboards need a shader that runs on this hardware. Without one the mode is skipped and no
    // meshes are built for it.
    takesPart[kDetailRenderBillboard] = billboardShader != nullptr && billboardShader->IsSupported();

    const auto test = [&](DetailPatchRender& entry) {
        if (entry.meshEmpty || entry.mesh == nullptr)
        {
            entry.visible = false;
            return;
        }
        const AABB& bounds = entry.mesh->GetBounds();
        // Distance is measured in terrain space, while the frustum test below shifts the bounds by
        // the terrain's position into world space.
        if (CalculateSqrDistance(rel, bounds) > d2)
        {
            entry.visible = false;
            return;
        }
        entry.visible = IntersectAABBFrustumFull(AABB(bounds.GetCenter() + m_Position, bounds.GetExtent()), planes);
    };
    // A collecting render visits only the patches in range. Otherwise the whole grid is walked, so
    // every patch that is not empty gets its meshes built, and distant ones are just marked
    // invisible.
    const int zFrom = collectDetailPatches ? range.minZ : 0, zTo = collectDetailPatches ? range.maxZ : N - 1;
    const int xFrom = collectDetailPatches ? range.minX : 0, xTo = collectDetailPatches ? range.maxX : N - 1;
    for (int z = zFrom; z <= zTo; ++z)
    {
        for (int x = xFrom; x <= xTo; ++x)
        {
            // Skipped before the cache is touched, so an unpainted patch gets no entry.
            if (details.IsPatchEmpty(x, z))
                continue;
            for (int mode = 0; mode < kRenderModeCount; ++mode)
            {
                if (!takesPart[mode])
                    continue;
                DetailPatchRender& entry = GrabCachedPatch(x, z, DetailRenderMode(mode), density);
                if (!collectDetailPatches && (entry.z > range.maxZ || entry.x > range.maxX))
                    entry.visible = false;
                else
                    test(entry);
            }
        }
    }

    MaterialPropertyBlock block;
    for (int mode = 0; mode < kRenderModeCount; ++mode)
    {
        block.Clear();
        block.AddPropertyFloat(names.maxDistanceSqr, d2);
        block.AddPropertyVector(names.cameraPosition, Vector4f(rel.x, rel.y, rel.z, 1.0f / d2));
        // Vertex-lit objects get a wave amount of 0; the other two modes get the database's amount
        // times 6, so 0.5 becomes 3.
        const float amount = mode == kDetailRenderVertexLit ? 0.0f : details.GetWavingGrassAmount() * 6.0f;
        block.AddPropertyVector(names.waveAndDistance, Vector4f(m_WaveTime, details.GetWavingGrassSpeed() * 0.4f, amount, d2));
        block.AddPropertyColor(names.wavingTint, details.GetWavingGrassTint());
        block.AddPropertyVector(names.cameraRight, Vector4f(cameraRight.x, cameraRight.y, cameraRight.z, 0.0f));
        block.AddPropertyVector(names.cameraUp, Vector4f(cameraUp.x, cameraUp.y, cameraUp.z, 0.0f));
        block.ComputeHash();
        Matrix4x4f matrix;
        // Only a translation: the meshes already contain the terrain's scale.
        matrix.SetTranslate(m_Position);
        const MaterialReference material(m_Materials[mode] != nullptr ? m_Materials[mode]->GetInstanceID() : 0);
        for (PatchCache::value_type& cached : m_PatchCache[mode])
        {
            DetailPatchRender& entry = cached.second;
            if (!entry.visible || entry.mesh == nullptr)
                continue;
            MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(matrix, entry.mesh, material, layer, 0, true, 0, camera);
            if (renderer == nullptr)
                continue;
            renderer->SetPropertyBlock(block);
            // An index of 0xFFFF is passed on as -1 and others unchanged, for the static and the
            // dynamic lightmap alike.
            renderer->SetLightmapIndexIntNoDirty(m_LightmapIndex == 0xFFFF ? -1 : int(m_LightmapIndex), kStaticLightmap);
            renderer->SetLightmapSTNoDirty(m_LightmapTilingOffset, kStaticLightmap);
            renderer->SetLightmapIndexIntNoDirty(m_LightmapIndexDynamic == 0xFFFF ? -1 : int(m_LightmapIndexDynamic), kDynamicLightmap);
            renderer->SetLightmapSTNoDirty(m_LightmapTilingOffsetDynamic, kDynamicLightmap);
            ++m_LastDrawCount;
        }
    }

    // Only a collecting render erases, after the draw loop has gone through the cache. Patches
    // that leave the range lose their meshes and are built again when they come back.
    if (collectDetailPatches)
    {
        for (PatchCache& cache : m_PatchCache)
        {
            for (PatchCache::iterator it = cache.begin(); it != cache.end();)
            {
                PatchCache::iterator next = std::next(it);
                if (it->second.lastUsedRender < m_RenderCount)
                    Erase(cache, it);
                it = next;
            }
        }
    }
}

// Erases the meshes of changed patches. It only reads the dirty flags, so they must be reset after
// this call, or the changes would go unnoticed here.
void DetailRenderer::ReloadDirtyDetails()
{
    TerrainData* data = m_Database;
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    const int N = details.GetPatchCount();
    for (PatchCache& cache : m_PatchCache)
    {
        for (PatchCache::iterator it = cache.begin(); it != cache.end();)
        {
            PatchCache::iterator next = std::next(it);
            // The coordinates come from the entry. The range check stands first because
            // IsPatchDirty would index past the patches for one that no longer exists.
            const int x = it->second.x, z = it->second.z;
            // An entry of a patch the resolution no longer has is stale too.
            if (x >= N || z >= N || details.IsPatchDirty(x, z))
                Erase(cache, it);
            it = next;
        }
    }
}

void DetailRenderer::ReloadAllDetails()
{
    EraseAll();
}

// Frees materials and meshes but keeps the cache entries. The materials are not created again, so
// a render after this has none to draw with.
void DetailRenderer::Cleanup()
{
    for (Vezod::Material*& material : m_Materials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        material = nullptr;
    }
    for (PatchCache& cache : m_PatchCache)
    {
        for (PatchCache::value_type& cached : cache)
        {
            // Clearing the flag makes GrabCachedPatch build the mesh again in the same entry, and
            // the null mesh keeps the draw loop from using it until then.
            cached.second.built = false;
            if (cached.second.mesh != nullptr)
                DestroySingleObject(cached.second.mesh);
            cached.second.mesh = nullptr;
        }
    }
}
