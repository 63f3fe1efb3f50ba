/*
 * Keeps terrain detail counts in a square grid of patches and turns the detail prototypes into
 * small meshes whose textures share one atlas. Counts go in and out through rectangles in sample
 * coordinates, which one shared walker splits into per-patch sample ranges; a patch stores a block
 * of counts just for the layers it carries. Prototype refresh runs in a fixed order: geometry and
 * source textures first, then the atlas, then the UVs are moved into the atlas rectangles. The
 * atlas can also be packed during threaded loading, in which case the later refresh adopts it
 * instead of packing again. Patches name prototypes by their position in the prototype list, so
 * the two must stay in step.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include <algorithm>
#include <numeric>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/TextureAtlas.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainObjects.h"
#include "Runtime/Textures/Services/TextureAtlasAdapter.h"

namespace
{
void DetailError(const std::string& message, int instanceID)
{
    TerrainLog(message, kError, instanceID);
}

int ClampDetailValue(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// The atlas is sRGB when one of its sources is.
TextureColorSpace AtlasColorSpace(Texture2D* const* textures, size_t count)
{
    // Null slots are skipped, so a list with no textures at all gives a linear atlas.
    for (size_t i = 0; i < count; ++i)
        if (textures[i] != nullptr && textures[i]->GetStoredColorSpace() != kTexColorSpaceLinear)
            return kTexColorSpaceSRGB;
    return kTexColorSpaceLinear;
}

// The packer sees the textures through adapters that live for the call; the
// same texture twice is one source (the packer finds repeats by address).
bool PackAtlas(Texture2D& atlas, Texture2D* const* textures, Rectf* rects, size_t count, bool upload)
{
    std::vector<Texture2DAtlasTexture> adapters;
    // The reserve is required: entries keeps pointers into adapters, and a reallocation during
    // emplace_back would leave them dangling. At most count adapters are made, so the capacity is
    // enough.
    adapters.reserve(count);
    std::vector<AtlasTexture*> entries(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        // Reuses the adapter of an earlier slot with the same texture. For textures A, B, A the
        // third entry points to the first adapter, so two adapters serve three slots. Null slots
        // keep a null entry, which keeps the rectangles aligned with the input order.
        for (size_t j = 0; j < i && entries[i] == nullptr; ++j)
            if (textures[j] == textures[i])
                entries[i] = entries[j];
        if (entries[i] != nullptr)
            continue;
        adapters.emplace_back(*textures[i]);
        entries[i] = &adapters.back();
    }
    Texture2DAtlasTexture atlasAdapter(atlas);
    const bool packed = PackTextureAtlasSimple(&atlasAdapter, DetailDatabase::kMaxAtlasSize, int(count), entries.data(), rects, 0, upload, false);
    // On failure the rectangles are zeroed, so callers that go on to relocate UVs work with
    // defined values.
    if (!packed)
        std::fill(rects, rects + count, Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    return packed;
}
}  // namespace

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* trees) : m_Patches(kMemTerrain), m_TerrainData(owner), m_TreeDatabase(trees) {}

DetailDatabase::~DetailDatabase()
{
    MainThreadCleanup();
}

// Gives log messages the owning terrain data as their context, or 0 when there is no owner.
int DetailDatabase::InstanceID() const
{
    return m_TerrainData != nullptr ? m_TerrainData->GetInstanceID() : 0;
}

// ---- Loading ----

void DetailDatabase::CheckPatchesAfterLoad()
{
    const int n = m_PatchCount, s = m_PatchSamples;
    // The range check comes before the size comparison below, so a negative patch count is not
    // converted to size_t and multiplied. A count of 0 with an empty patch array is valid and
    // means no details.
    const bool sizesValid = n >= 0 && n <= kMaxPatchCount && s >= kMinPatchSamples && s <= kMaxPatchSamples;
    if (!sizesValid || m_Patches.size() != size_t(n) * size_t(n))
    {
        DetailError(Format("Terrain detail data holds %u patches for %d x %d patches of %d samples; the details are removed",
                           unsigned(m_Patches.size()), n, n, s),
                    InstanceID());
        // The array and its count are reset together, because the rest of the code indexes
        // m_Patches by m_PatchCount. The sample count is brought into range as well, since it is
        // used as a divisor and as a block size.
        m_Patches.clear_dealloc();
        m_PatchCount = 0;
        m_PatchSamples = ClampDetailValue(s, kMinPatchSamples, kMaxPatchSamples);
        return;
    }
    // A patch must hold one full block of S x S counts per layer: with 8 samples and 3 layers that
    // is 192 bytes. Later code computes offsets from this rule without checking it, so a patch
    // that breaks it is emptied while the other patches are kept.
    const size_t perLayer = size_t(s) * size_t(s);
    for (size_t i = 0; i < m_Patches.size(); ++i)
    {
        DetailPatch& patch = m_Patches[i];
        if (patch.numberOfObjects.size() == patch.layerIndices.size() * perLayer)
            continue;
        DetailError(Format("Terrain detail patch %u holds %u samples for %u layers of %d x %d; it is emptied", unsigned(i),
                           unsigned(patch.numberOfObjects.size()), unsigned(patch.layerIndices.size()), s, s),
                    InstanceID());
        patch.layerIndices.clear();
        patch.numberOfObjects.clear();
    }
}

void DetailDatabase::AwakeFromLoadThreaded()
{
    // The flag is set before the atlas attempt, so prototypes still count as dirty when the
    // threaded packing gives up early.
    m_IsPrototypesDirty = true;
    GenerateTextureAtlasThreaded();
}

void DetailDatabase::AwakeFromLoad(AwakeFromLoadMode)
{
    // Rebuilds prototype geometry and either adopts the atlas packed by the threaded load or packs
    // one here.
    RefreshPrototypes();
}

void DetailDatabase::MainThreadCleanup()
{
    // Cleared as well as destroyed: a later refresh must make a new atlas, not
    // pack into a freed one.
    if (m_AtlasTexture != nullptr)
        DestroySingleObject(m_AtlasTexture);
    m_AtlasTexture = nullptr;
}

void DetailDatabase::ValidateDetails()
{
    const size_t prototypeCount = m_DetailPrototypes.size();
    // Collects the bad indices so that each is reported once, however many patches contain it.
    bool removed[256] = {};
    const size_t perLayer = size_t(m_PatchSamples) * size_t(m_PatchSamples);
    for (DetailPatch& patch : m_Patches)
    {
        // Runs from the last layer to the first, because a removal shifts the later layers down;
        // counting upward would skip the one that moves into the freed position.
        for (size_t local = patch.layerIndices.size(); local-- > 0;)
        {
            const uint8_t index = patch.layerIndices[local];
            if (index < prototypeCount)
                continue;
            removed[index] = true;
            if (patch.numberOfObjects.size() >= (local + 1) * perLayer)
                RemoveLocalLayerIndex(int(local), patch);
            else
            {
                patch.layerIndices.erase(patch.layerIndices.begin() + std::ptrdiff_t(local));
                patch.numberOfObjects.clear();
            }
        }
    }
    for (int index = 0; index < 256; ++index)
        if (removed[index])
            DetailError(Format("Detail removed: invalid detail layer %d", index), InstanceID());
}

// ---- Patches ----

void DetailDatabase::ResizePatches(int count)
{
    // Existing details are discarded, not resampled. Freeing them first also means the old and new
    // arrays need not fit in memory together.
    m_Patches.clear_dealloc();
    if (!m_Patches.resize_initialized(size_t(count) * size_t(count)))
    {
        DetailError(Format("Insufficient memory for %d x %d terrain detail patches", count, count), InstanceID());
        // After a failed allocation the database is left with zero patches, a state the layer
        // functions test for before they touch a patch.
        m_Patches.clear_dealloc();
        m_PatchCount = 0;
        return;
    }
    m_PatchCount = count;
}

void DetailDatabase::SetDetailResolution(int resolution, int resolutionPerPatch)
{
    // A per-patch resolution of 0 has no patch count; the old resolution stays.
    if (resolutionPerPatch == 0)
    {
        DetailError("The detail resolution per patch must not be 0; the detail resolution is unchanged", InstanceID());
        return;
    }
    // The requested per-patch value divides, before its clamp: 512 with 4 gives
    // 128 patches of 8 samples.
    const int count = ClampDetailValue(resolution / resolutionPerPatch, 0, kMaxPatchCount);
    // The patch count above comes from an integer division that drops the remainder: 100 samples
    // at 16 per patch give 6 patches, covering 96. Changing the sample count invalidates the
    // stored block layout, so the patches must be rebuilt right after it.
    m_PatchSamples = ClampDetailValue(resolutionPerPatch, kMinPatchSamples, kMaxPatchSamples);
    ResizePatches(count);
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

// Finds the patch's local slot for a layer, or appends one with a zeroed block of counts. The
// index must fit in a byte, which SetLayer checks beforehand. Appending can reallocate
// numberOfObjects, so pointers into it must be taken after this call.
int DetailDatabase::AddLayerIndex(int detailIndex, DetailPatch& patch)
{
    for (size_t local = 0; local < patch.layerIndices.size(); ++local)
        if (patch.layerIndices[local] == detailIndex)
            return int(local);
    patch.layerIndices.push_back(uint8_t(detailIndex));
    patch.numberOfObjects.resize(patch.numberOfObjects.size() + size_t(m_PatchSamples) * size_t(m_PatchSamples), 0);
    return int(patch.layerIndices.size()) - 1;
}

// Erases one layer's block and its index together, so both arrays stay parallel. With 8 samples,
// removing local layer 1 erases counts 64 to 127, and the former local layer 2 becomes 1. Local
// indices held from before the call may therefore be stale. The block must exist in full.
void DetailDatabase::RemoveLocalLayerIndex(int localIndex, DetailPatch& patch)
{
    const size_t perLayer = size_t(m_PatchSamples) * size_t(m_PatchSamples);
    const std::ptrdiff_t first = std::ptrdiff_t(size_t(localIndex) * perLayer);
    patch.numberOfObjects.erase(patch.numberOfObjects.begin() + first, patch.numberOfObjects.begin() + first + std::ptrdiff_t(perLayer));
    patch.layerIndices.erase(patch.layerIndices.begin() + localIndex);
}

// The patch range comes from the rectangle's corners divided by S (clamped to
// the grid); within a patch only the samples inside the rectangle are visited,
// so a rectangle at or beyond the map's far edge touches no sample and no
// buffer element outside itself.
template<class Visit>
void DetailDatabase::ForEachPatchInRect(int xBase, int yBase, int width, int height, Visit visit) const
{
    // Callers must make sure there is at least one patch, since with none the clamp to the grid
    // has no valid result.
    const int n = m_PatchCount, s = m_PatchSamples;
    if (width <= 0 || height <= 0)
        return;
    // The ends are exclusive and computed in 64 bits, so a large base plus a large extent does not
    // overflow int.
    const int64_t xEnd = int64_t(xBase) + width, yEnd = int64_t(yBase) + height;
    auto patchOf = [&](int64_t coordinate) { return int(std::min<int64_t>(std::max<int64_t>(coordinate / s, 0), n - 1)); };
    // Because the exclusive end is divided too, the range can include one patch too many, which
    // the empty-range test below drops. With 8 samples, x from 6 with width 10 ends at 16 and
    // selects patches 0 to 2: patch 0 gives samples 6 and 7, patch 1 gives 0 to 7, and patch 2
    // gives an empty range.
    for (int py = patchOf(yBase); py <= patchOf(yEnd); ++py)
    {
        const int64_t patchY = int64_t(py) * s;
        const int sy0 = int(std::max<int64_t>(yBase - patchY, 0)), sy1 = int(std::min<int64_t>(yEnd - patchY, s));
        for (int px = patchOf(xBase); px <= patchOf(xEnd); ++px)
        {
            const int64_t patchX = int64_t(px) * s;
            // These bounds are local to the patch and half-open. A rectangle starting at -3 begins
            // at sample 0 of patch 0, so the part outside the map is cut off here.
            const int sx0 = int(std::max<int64_t>(xBase - patchX, 0)), sx1 = int(std::min<int64_t>(xEnd - patchX, s));
            if (sx0 >= sx1 || sy0 >= sy1)
                continue;
            visit(px, py, sx0, sx1, sy0, sy1);
        }
    }
}

// Lists the layers present in the patches that the rectangle touches. The answer is per patch: a
// layer is listed even if its counts inside the rectangle are all zero. Indices are written in
// ascending order, and a null buffer just asks for the count. A buffer needs room for as many
// entries as there are prototypes to be sure of fitting.
int DetailDatabase::GetSupportedLayers(int xBase, int yBase, int width, int height, int* buffer) const
{
    if (m_PatchCount < 1)
    {
        DetailError("Terrain has zero detail resolution", InstanceID());
        return 0;
    }
    // One flag per prototype merges repeats across patches; indices without a prototype are
    // ignored.
    std::vector<char> noted(m_DetailPrototypes.size(), 0);
    ForEachPatchInRect(xBase, yBase, width, height, [&](int px, int py, int, int, int, int) {
        for (uint8_t index : GetPatch(px, py).layerIndices)
            if (index < noted.size())
                noted[index] = 1;
    });
    int count = 0;
    for (size_t index = 0; index < noted.size(); ++index)
    {
        if (!noted[index])
            continue;
        if (buffer != nullptr)
            buffer[count] = int(index);
        ++count;
    }
    return count;
}

// Copies one layer's counts into a row-major buffer of width x height. Elements outside the map,
// or in patches without the layer, are not written and keep what the caller put there.
void DetailDatabase::GetLayer(int xBase, int yBase, int width, int height, int detailIndex, int* buffer) const
{
    if (m_PatchCount < 1)
    {
        DetailError("Terrain has zero detail resolution", InstanceID());
        return;
    }
    const int s = m_PatchSamples;
    ForEachPatchInRect(xBase, yBase, width, height, [&](int px, int py, int sx0, int sx1, int sy0, int sy1) {
        const DetailPatch& patch = GetPatch(px, py);
        const auto found = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), detailIndex);
        if (found == patch.layerIndices.end())
            return;
        // Local position of the layer in this patch; it can differ from patch to patch for the
        // same detail index.
        const size_t local = size_t(found - patch.layerIndices.begin());
        for (int sy = sy0; sy < sy1; ++sy)
            for (int sx = sx0; sx < sx1; ++sx)
            {
                // X and Y are map coordinates, and subtracting the base gives the buffer cell. The
                // source offset is layer block, then row, then column: with 8 samples, local layer
                // 1, row 2 and column 3 read element 64 + 16 + 3 = 83.
                const int64_t X = int64_t(px) * s + sx, Y = int64_t(py) * s + sy;
                buffer[(Y - yBase) * width + (X - xBase)] = patch.numberOfObjects[local * size_t(s) * size_t(s) + size_t(sy) * size_t(s) + size_t(sx)];
            }
    });
}

// Writes a rectangle of one layer from a row-major buffer of width x height, adding the layer to
// the patches it touches and dropping it again where nothing is left.
void DetailDatabase::SetLayer(int xBase, int yBase, int width, int height, int detailIndex, const int* buffer)
{
    // Layer indices are bytes: a prototype from 256 on cannot carry detail data.
    if (detailIndex < 0 || detailIndex >= int(m_DetailPrototypes.size()) || detailIndex > 255)
    {
        DetailError("Detail index out of bounds in DetailDatabase.SetLayers", InstanceID());
        return;
    }
    if (m_PatchCount < 1)
    {
        DetailError("Terrain has zero detail resolution", InstanceID());
        return;
    }
    const int s = m_PatchSamples;
    const size_t perLayer = size_t(s) * size_t(s);
    ForEachPatchInRect(xBase, yBase, width, height, [&](int px, int py, int sx0, int sx1, int sy0, int sy1) {
        DetailPatch& patch = PatchAt(px, py);
        const size_t local = size_t(AddLayerIndex(detailIndex, patch));
        // Taken after AddLayerIndex, which may have moved the storage.
        uint8_t* counts = &patch.numberOfObjects[local * perLayer];
        for (int sy = sy0; sy < sy1; ++sy)
            for (int sx = sx0; sx < sx1; ++sx)
            {
                const int64_t X = int64_t(px) * s + sx, Y = int64_t(py) * s + sy;
                // Counts are stored as bytes, so the input is clamped rather than wrapped: 300
                // becomes 255 and -5 becomes 0.
                const uint8_t value = uint8_t(ClampDetailValue(buffer[(Y - yBase) * width + (X - xBase)], 0, 255));
                // The patch is marked dirty just when a stored count differs, so writing identical
                // values leaves it unmarked.
                uint8_t& stored = counts[size_t(sy) * size_t(s) + size_t(sx)];
                if (stored != value)
                    patch.dirty = true;
                stored = value;
            }
        // The sum covers the whole patch, not just the rectangle, so counts outside the edited
        // area keep the layer alive. A layer added above only to receive zeros is removed again
        // here. The dirty flag belongs to the patch and survives the removal.
        if (std::accumulate(counts, counts + perLayer, 0) == 0)
            RemoveLocalLayerIndex(int(local), patch);
    });
    // The notification must come before the reset below; the other way round, the record of which
    // patches changed would be gone by the time users are told.
    if (m_TerrainData != nullptr)
        m_TerrainData->NotifyUsers(TerrainData::kChangedDirtyDetailsNow);
    ResetDirtyDetails();
}

// ---- Prototypes ----

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    // The refresh precedes the notification, so users that rebuild in response find geometry and
    // atlas matching the new list.
    RefreshPrototypes();
    if (m_TerrainData != nullptr)
        m_TerrainData->NotifyUsers(TerrainData::kChangedRebuildAll);
}

void DetailDatabase::RemoveDetailPrototype(int)
{
    DetailError("only implemented in editor", 0);
}

// Empties the geometry but leaves the prototype in the list, so the indices stored in the patches
// still name the same entries.
void DetailDatabase::CleanupPrototype(DetailPrototype& prototype, const std::string&)
{
    prototype.vertices.clear_dealloc();
    prototype.uvs.clear_dealloc();
    prototype.colors.clear_dealloc();
    prototype.triangles.clear_dealloc();
}

namespace
{
// The reason a mesh prototype cannot be used, or empty when it can; fills
// the prototype's geometry and its atlas texture when it can.
std::string TakeMeshPrototype(DetailPrototype& prototype, Vezod::GameObject& object, Texture2D*& texture)
{
    // The checks that can reject the object come before the first write to the prototype, so a
    // rejected mesh leaves no half-filled geometry from this call.
    const std::string name = object.GetName();
    Renderer* renderer = static_cast<Renderer*>(object.QueryComponentImplementation(kRendererClassID));
    if (renderer == nullptr)
        return "Missing renderer " + name;
    // A prototype has a single texture slot in the atlas, so several materials could not be
    // represented.
    if (renderer->GetMaterialCount() != 1)
        return name + " must have exactly one material.";
    Vezod::Material* material = static_cast<Vezod::Material*>(renderer->GetMaterial(0).Resolve());
    if (material == nullptr)
        return "Missing material " + name;
    MeshFilter* filter = static_cast<MeshFilter*>(object.QueryComponentImplementation(kMeshFilterClassID));
    if (filter == nullptr)
        return "Missing mesh filter " + name;
    Mesh* mesh = filter->GetSharedMesh();
    if (mesh == nullptr)
        return "Missing mesh " + name;
    const uint32_t vertexCount = mesh->GetVertexCount();
    const uint32_t channels = mesh->GetAvailableChannels();
    if (vertexCount == 0)
        return "No vertices available " + name;
    if ((channels & kShaderChannelMaskTexCoord0) == 0)
        return "No uvs available " + name;
    MeshIndexList triangles;
    mesh->GetTriangles(triangles);
    if (triangles.empty())
        return "No triangles available " + name;
    // Triangles are kept as 16-bit indices: a larger mesh would wrap them.
    if (vertexCount > DetailDatabase::kMaxPrototypeVertices)
        return "Too many vertices " + name;
    prototype.vertices.resize_initialized(vertexCount);
    mesh->ExtractVertexArray(prototype.vertices.data());
    prototype.colors.resize_initialized(vertexCount, ColorRGBA32(255, 255, 255, 255));
    if (channels & kShaderChannelMaskColor)
        mesh->ExtractColorArray(prototype.colors.data());
    // Shrinking to zero first makes the following resize fill each element with the up vector.
    // Otherwise normals from an earlier refresh could remain when the mesh has none of its own.
    prototype.normals.resize_initialized(0);
    prototype.normals.resize_initialized(vertexCount, Vector3f(0.0f, 1.0f, 0.0f));
    if (channels & kShaderChannelMaskNormal)
        mesh->ExtractNormalArray(prototype.normals.data());
    prototype.uvs.resize_initialized(vertexCount);
    // Writes two floats per vertex straight into the Vector2f array; taking the address of element
    // 0 relies on the vertex count having been checked as non-zero.
    mesh->ExtractUvArray(0, &prototype.uvs[0].x, 2);
    prototype.triangles.resize_initialized(triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
        prototype.triangles[i] = uint16_t(triangles[i]);
    static const Vezod::Material::Name kMainTex = TerrainPropertyName("_MainTex");
    Texture* main = material->GetTexture(kMainTex);
    // A missing or non-2D main texture does not reject the mesh. Its slot stays null, and the
    // packer is given no source for it.
    texture = main != nullptr && main->IsDerivedFrom(kTexture2DClassID) ? static_cast<Texture2D*>(main) : nullptr;
    return std::string();
}

// Builds an upright quad one unit wide and one high, with its origin at the middle of the bottom
// edge. The two triangles share the diagonal from vertex 0 to vertex 2.
void MakeQuadPrototype(DetailPrototype& prototype)
{
    const Vector3f vertices[4] = {Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.0f)};
    // The foot darker and transparent, the top white and opaque.
    const ColorRGBA32 colors[4] = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 255),
                                   ColorRGBA32(160, 160, 160, 0)};
    const Vector2f uvs[4] = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f)};
    const uint16_t triangles[6] = {0, 1, 2, 2, 3, 0};
    prototype.vertices.assign(vertices, vertices + 4);
    prototype.colors.assign(colors, colors + 4);
    prototype.uvs.assign(uvs, uvs + 4);
    prototype.triangles.assign(triangles, triangles + 6);
}
}  // namespace

// Rebuilds each usable prototype's geometry and writes its source texture to the slot of the same
// index. The array needs one slot per prototype. The UVs are reset to their source values here,
// which matters because relocation changes them in place and would otherwise be applied on top of
// an earlier one.
void DetailDatabase::RefreshPrototypesStep1(Texture2D** textures)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        textures[i] = nullptr;
        // The mode flag decides which reference counts; the other one is ignored even if it is
        // set.
        Vezod::GameObject* object = prototype.usePrototypeMesh ? static_cast<Vezod::GameObject*>(prototype.prototype) : nullptr;
        Texture2D* texture = !prototype.usePrototypeMesh ? static_cast<Texture2D*>(prototype.prototypeTexture) : nullptr;
        if (object != nullptr)
        {
            const std::string reason = TakeMeshPrototype(prototype, *object, textures[i]);
            if (!reason.empty())
            {
                CleanupPrototype(prototype, reason);
                // Rejected prototypes keep a null slot instead of being skipped, so slots,
                // rectangles and prototypes share one index.
                textures[i] = nullptr;
            }
        }
        else if (texture != nullptr)
        {
            MakeQuadPrototype(prototype);
            textures[i] = texture;
        }
        else
        {
            Vezod::GameObject* named = prototype.prototype;
            CleanupPrototype(prototype, named == nullptr ? std::string("Missing prototype") : "Missing prototype " + std::string(named->GetName()));
        }
    }
}

void DetailDatabase::CreateTextureAtlas(Texture2D** textures, Rectf* rects, unsigned long count, bool upload)
{
    // The color space is set before packing because the upload may happen inside the packing call.
    // The atlas must already exist.
    m_AtlasTexture->SetStoredColorSpaceNoDirtyNoApply(AtlasColorSpace(textures, count));
    PackAtlas(*m_AtlasTexture, textures, rects, count, upload);
}

void DetailDatabase::RelocateProtoUVFromRects(const Rectf* rects, size_t count)
{
    for (size_t i = 0; i < m_DetailPrototypes.size(); ++i)
    {
        // A prototype beyond the rectangles (a preload list shorter than the
        // prototypes) gets an empty one rather than a read past the array.
        const Rectf rect = i < count ? rects[i] : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
        // Scales and then offsets each UV into the atlas. For a rectangle at (0.25, 0) sized 0.5 x
        // 0.5, the UV (0.5, 1) becomes (0.5, 0.5). An empty rectangle at the origin collapses the
        // UVs to (0, 0). This must run once per rebuild of the UVs.
        for (Vector2f& uv : m_DetailPrototypes[i].uvs)
            uv = Vector2f(uv.x * rect.width + rect.x, uv.y * rect.height + rect.y);
    }
}

bool DetailDatabase::DidThreadedLoadCreateTextureAtlas() const
{
    // An instance ID of 0 marks an atlas made by the threaded load that no refresh has adopted
    // yet.
    return m_AtlasTexture != nullptr && m_AtlasTexture->GetInstanceID() == 0;
}

// Rebuilds the geometry and then takes one of three paths: create an atlas and pack it, repack an
// atlas that already has an instance ID, or adopt the one from the threaded load.
void DetailDatabase::RefreshPrototypes()
{
    const size_t count = m_DetailPrototypes.size();
    std::vector<Texture2D*> textures(count, nullptr);
    RefreshPrototypesStep1(textures.data());
    if (m_AtlasTexture == nullptr)
    {
        Texture2D* atlas = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (atlas != nullptr)
        {
            atlas->Reset();
            atlas->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            atlas->InitTexture(2, 2, kTexFormatARGB32, 1, 1, -1, 0);
            atlas->SetHideFlags(kTerrainHideAndDontSave);
            atlas->SetWrapMode(kTerrainWrapClamp);
            m_AtlasTexture = atlas;
        }
    }
    else if (DidThreadedLoadCreateTextureAtlas())
    {
        // Assigning an ID ends the adoption state, so the next refresh repacks this atlas in the
        // ordinary way.
        Object::AllocateAndAssignInstanceID(m_AtlasTexture);
        m_AtlasTexture->SetWrapMode(kTerrainWrapClamp);
        // The rectangles come from the threaded packing and are matched to prototypes by position,
        // so the preload list must follow prototype order. The layout is used once and then
        // released.
        const dynamic_array<Rectf>* layout = m_PreloadTextureAtlasUVLayout.get();
        RelocateProtoUVFromRects(layout != nullptr ? layout->data() : nullptr, layout != nullptr ? layout->size() : 0);
        m_PreloadTextureAtlasUVLayout.reset();
        Texture2DAtlasTexture adapter(*m_AtlasTexture);
        UploadTextureAtlas(&adapter, false);
        m_IsPrototypesDirty = false;
        // Returning here keeps the packing below from relocating the same UVs a second time.
        return;
    }
    if (m_AtlasTexture != nullptr)
    {
        std::vector<Rectf> rects(count);
        CreateTextureAtlas(textures.data(), rects.data(), count, true);
        RelocateProtoUVFromRects(rects.data(), rects.size());
    }
    m_IsPrototypesDirty = false;
}

void DetailDatabase::UpdateDetailPrototypesIfDirty()
{
    if (m_IsPrototypesDirty)
        RefreshPrototypes();
}

void DetailDatabase::GenerateTextureAtlasThreaded()
{
    // With no preload textures nothing is built here, and the packing is left to
    // RefreshPrototypes.
    const size_t count = m_PreloadTextureAtlasData.size();
    if (count == 0)
        return;
    std::vector<Texture2D*> textures(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = InstanceIDToObjectPartiallyLoadedThreadSafe(m_PreloadTextureAtlasData[i].GetInstanceID(), true);
        // One unresolved or non-2D entry abandons the whole attempt before anything is replaced,
        // so no partly filled atlas is produced.
        if (object == nullptr || !object->IsDerivedFrom(kTexture2DClassID))
            return;
        textures[i] = static_cast<Texture2D*>(object);
    }
    // Made without an instance ID on this thread; the main thread's refresh
    // gives it one and uploads it.
    Object* object = Texture2D::PRODUCE(kMemBaseObject, kCreateObjectFromNonMainThread);
    if (object == nullptr)
        return;
    Texture2D* atlas = static_cast<Texture2D*>(object);
    Object::CalculateCachedClassID(atlas);
    atlas->Reset();
    atlas->AwakeFromLoadThreaded();
    atlas->SetHideFlags(kTerrainHideAndDontSave);
    // The previous atlas is destroyed only once its replacement exists, so a failed creation
    // leaves the old one in place.
    if (m_AtlasTexture != nullptr)
        DestroySingleObject(m_AtlasTexture);
    m_AtlasTexture = atlas;
    // One zeroed rectangle per preload texture, kept until the refresh uses it to relocate the
    // UVs.
    m_PreloadTextureAtlasUVLayout.reset(new dynamic_array<Rectf>(count, Rectf(0.0f, 0.0f, 0.0f, 0.0f), kMemGfxThread));
    atlas->SetStoredColorSpaceNoDirtyNoApply(AtlasColorSpace(textures.data(), count));
    // Packs without uploading. If packing fails, the zeroed rectangles remain as the layout.
    PackAtlas(*atlas, textures.data(), m_PreloadTextureAtlasUVLayout->data(), count, false);
}
