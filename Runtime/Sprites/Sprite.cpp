/*
 * Makes, loads, replaces and measures a sprite's mesh. Geometry comes from storage through
 * Transfer, which drops a bad mesh, from Initialize, which tries a tight outline and falls back to
 * a quad, or from OverrideGeometry, which checks the caller's arrays first. Positions are in units
 * around the pivot, while uvTransform maps them back to texture pixels, from which CalculateUVs
 * derives the texture coordinates. The isDirty flag links the two halves: whatever makes the
 * coordinates stale sets it, and CalculateUVs clears it. Initialize, OverrideGeometry and
 * MainThreadCleanup first wait for the render thread, which may still be reading the arrays.
 */
#include "Runtime/Sprites/Sprite.h"

#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/SerializeTraits.h"
#include "Runtime/Sprites/SpriteOutline.h"
#include "Runtime/Sprites/SpriteStoredForm.h"
#include "Runtime/Textures/Base/Texture.h"
#include "Runtime/Textures/Texture2D/SharedTextureStorage.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

static_assert(Sprite::kMaxVertices == SpriteStoredForm::kMaxVertices, "one vertex limit for made and loaded sprites");

VEZOD_IMPLEMENT_OBJECT_CLASS(Sprite, kObjectClassFlagsNone)

void RegisterClass_Sprite()
{
    RegisterInitializeClassCallback(kSpriteClassID, &Sprite::RegisterClass, &Sprite::InitializeClass, nullptr, &Sprite::CleanupClass);
}
static CoreClassRegistration s_SpriteRegistration(kSpriteClassID, RegisterClass_Sprite);

namespace
{
// The instance id ties the message to its object; without an object the id is 0.
void LogSpriteError(const std::string& message, const Object* object)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, object != nullptr ? object->GetInstanceID() : 0);
}
}  // namespace

// ---------------------------------------------------------------------------
// SpriteRenderData

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    SpriteStoredForm::TransferRenderData(*this, transfer);
}

// Turns pixel points, measured from the rectangle's bottom-left corner, into units around the
// pivot. With a pivot of 32 pixels and 100 pixels per unit, x = 0 becomes -0.32 and x = 64 becomes
// 0.32. The sprite's rectangle, offset and textureRect must already be set, as both pivots are
// computed from them.
void SpriteRenderData::SetVertices(const Vector2f* points, size_t count, const Sprite& sprite)
{
    // The coordinates start at zero and stay so when there is no texture to compute them from.
    vertices.resize_initialized(count, SpriteVertex{Vector3f(0, 0, 0), Vector2f(0, 0)});
    const Vector2f pivot = sprite.GetPivot();
    const float ppu = sprite.GetPixelsToUnits();
    for (size_t i = 0; i < count; ++i)
        vertices[i].position = Vector3f((points[i].x - pivot.x) / ppu, (points[i].y - pivot.y) / ppu, 0.0f);
    // Forced, because the flag may be clear from an earlier computation although the vertices are
    // new.
    CalculateUVs(true, sprite.GetSourcePivot(), sprite.GetRect());
}

// Copies without a range check: the caller must have made sure that each index lies below the
// vertex count, as OverrideGeometry does.
void SpriteRenderData::SetIndices(const uint16_t* source, size_t count)
{
    indices.assign(source, source + count);
}

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float p)
{
    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    // The inverse of the positions below: multiplying by p and adding the second term gives
    // texture pixels. For the left edge, (-hw - offset.x) / p * p + rect.x + hw + offset.x =
    // rect.x, whatever the offset.
    uvTransform = Vector4f(p, rect.x + hw + offset.x, p, rect.y + hh + offset.y);
    const Vector2f zero(0, 0);
    // The order is top left, top right, bottom left, bottom right. Every field is written below,
    // so the array needs no initial values.
    vertices.resize_uninitialized(4);
    vertices[0] = SpriteVertex{Vector3f((-hw - offset.x) / p, (hh - offset.y) / p, 0), zero};
    vertices[1] = SpriteVertex{Vector3f((hw - offset.x) / p, (hh - offset.y) / p, 0), zero};
    vertices[2] = SpriteVertex{Vector3f((-hw - offset.x) / p, (-hh - offset.y) / p, 0), zero};
    vertices[3] = SpriteVertex{Vector3f((hw - offset.x) / p, (-hh - offset.y) / p, 0), zero};
    // Two triangles that share the diagonal from top right (1) to bottom left (2).
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    indices.assign(kQuad, kQuad + 6);
}

// Writes straight into this object's vertices, indices and uvTransform. The trimmed rectangle only
// goes back to the caller; textureRect and isDirty are not touched here.
void SpriteRenderData::GenerateFullMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit, unsigned extrude, Rectf& trimmedRect)
{
    GenerateSpriteOutline(texture, pixelsPerUnit, rect, offset, -1.0f, 0, true, extrude, 1, nullptr, &vertices, &indices, &trimmedRect, &uvTransform);
}

// Recomputes the texture coordinates from the positions when they are stale or when forced. The
// pivot is the one normalised over the texture rectangle (GetSourcePivot), not the one in pixels.
void SpriteRenderData::CalculateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!isDirty && !force)
        return;
    Texture2D* tex = texture;
    // Returns with isDirty still set, so a later call tries again once there is a texture.
    if (tex == nullptr)
        return;
    const float W = static_cast<float>(tex->GetGLWidth());
    const float H = static_cast<float>(tex->GetGLHeight());
    const float sx = uvTransform.x, px = uvTransform.y, sy = uvTransform.z, py = uvTransform.w;
    const uint32_t r = SpriteSettings::PackingRotation(settingsRaw);
    if (r <= kSPRRotate90)
    {
        // The edges of the sprite's area in texture coordinates, needed only to mirror within it.
        // For an untrimmed quad left comes out as rect.x / W, since px holds rect.x plus the pivot
        // in pixels.
        const float left = (px - rect.width * pivot.x) / W;
        const float right = (px - rect.width * pivot.x + textureRect.width) / W;
        const float bottom = (py - rect.height * pivot.y) / H;
        const float top = (py - rect.height * pivot.y + textureRect.height) / H;
        for (SpriteVertex& vertex : vertices)
        {
            const float x = vertex.position.x, y = vertex.position.y;
            float u = (x * sx + px) / W, v = (y * sy + py) / H;
            // Mirrors u between the edges: with left 0.25 and right 0.75, u = 0.3 becomes 0.7. A
            // half turn is both mirrorings, so it passes this test and the next.
            if (r == kSPRFlipHorizontal || r == kSPRRotate180)
                u = right - u + left;
            if (r == kSPRFlipVertical || r == kSPRRotate180)
                v = top - v + bottom;
            // A quarter turn swaps the axes: u follows the position's y and v its x. It replaces
            // the values computed above.
            if (r == kSPRRotate90)
            {
                u = (y * sx + px) / W;
                v = (x * sy + py) / H;
            }
            vertex.uv = Vector2f(u, v);
        }
    }
    isDirty = false;
}

// ---------------------------------------------------------------------------
// Sprite

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Border(0, 0, 0, 0), m_PixelsToUnits(100.0f), m_Extrude(0), m_RenderThreadFence(0), m_IsUsedByRenderThread(false)
{
}

// There is no wait on the render thread here. MainThreadCleanup does that, so it has to run before
// the arrays are freed with the object.
Sprite::~Sprite()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    SpriteStoredForm::TransferSpriteFields(transfer, m_Rect, m_Offset, m_Border, m_PixelsToUnits, m_Extrude, m_RD);
    if (transfer.IsReading())
    {
        // The stored data may come with a texture of another size, so the coordinates count as
        // stale until AwakeFromLoad computes them.
        m_RD.isDirty = true;
        RefuseBadStoredGeometry();
    }
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Sprite)

void Sprite::RefuseBadStoredGeometry()
{
    // Runs on every read, before anything can draw the mesh. A null reason means that the geometry
    // is accepted.
    const char* reason = SpriteStoredForm::FindBadGeometry(m_Rect, m_PixelsToUnits, m_RD.textureRect, m_RD.vertices.size(), m_RD.indices.data(),
                                                           m_RD.indices.size());
    if (reason == nullptr)
        return;
    LogSpriteError(Format("Sprite '%s' is not drawn: its stored mesh has %s.", GetName(), reason), this);
    // Both arrays go together, as indices without their vertices would point at nothing. The
    // rectangle and the other fields keep their stored values, which is why GetBounds tests the
    // pixel size for itself.
    m_RD.vertices.clear_dealloc();
    m_RD.indices.clear_dealloc();
}

void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Not forced: a read has set isDirty, and coordinates that are already current are left alone.
    m_RD.CalculateUVs(false, GetSourcePivot(), m_Rect);
}

// Blocks until the render thread has passed the fence last given to SetRenderThreadFence. It
// returns at once if no fence was recorded since the last wait, so repeated calls cost nothing.
void Sprite::WaitOnRenderThreadUse()
{
    if (!m_IsUsedByRenderThread)
        return;
    if (IsGfxDevice())
        GetGfxDevice()->WaitOnCPUFence(m_RenderThreadFence);
    // Cleared even without a device, when there is no fence to wait on.
    m_IsUsedByRenderThread = false;
}

void Sprite::MainThreadCleanup()
{
    WaitOnRenderThreadUse();
    // Tells the one-frame renderers registered with this sprite that it is going away, while the
    // object is still whole. SpriteIntermediateRenderer drops its sprite pointer on deletion and
    // then draws nothing.
    m_IntermediateUsers.Notify(kIntermediateAssetDeleted);
    Super::MainThreadCleanup();
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit, unsigned extrude, SpriteMeshType meshType,
                        const Vector4f& border)
{
    // Must precede the outline and quad builders below, which overwrite arrays that a queued draw
    // may still read.
    WaitOnRenderThreadUse();
    const bool wanted = meshType == kSpriteMeshTypeTight && rect.width >= 32.0f && rect.height >= 32.0f;
    const SharedTextureStorage* pixels = texture != nullptr ? texture->GetSharedTextureData() : nullptr;
    const bool possible = pixels != nullptr && pixels->GetData() != nullptr;
    m_Rect = rect;
    m_Offset = PivotToOffset(rect, pivot);
    m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_RD.texture = texture;
    bool tight = false;
    if (wanted && possible)
    {
        Rectf trimmed;
        // A copy, so that a failed attempt cannot leave a changed transform behind. The vertex and
        // index arrays are passed directly, because the quad replaces both on failure.
        Vector4f uvTransform = m_RD.uvTransform;
        // Anything short of a finished outline (unreadable pixels, a mesh too
        // large for 16-bit indices or past the work bound) keeps the quad.
        if (GenerateSpriteOutline(m_RD.texture, m_PixelsToUnits, m_Rect, m_Offset, -1.0f, 0, true, extrude, 1, nullptr, &m_RD.vertices, &m_RD.indices,
                                  &trimmed, &uvTransform) == kSpriteOutlineDone)
        {
            tight = true;
            m_RD.uvTransform = uvTransform;
            // The trimmed rectangle is relative to the sprite's, so the origin is added: with
            // m_Rect.x = 100 and trimmed.x = 5, textureRect starts at 105 and textureRectOffset.x
            // below becomes 5.
            m_RD.textureRect = Rectf(trimmed.x + m_Rect.x, trimmed.y + m_Rect.y, trimmed.width, trimmed.height);
            m_RD.settingsRaw = SpriteSettings::WithMeshType(m_RD.settingsRaw, 1);
        }
    }
    if (!tight)
    {
        m_RD.GenerateQuadMesh(m_Rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = m_Rect;
        // Records the type that was asked for, even when a tight request ended up with the quad.
        m_RD.settingsRaw = SpriteSettings::WithMeshType(m_RD.settingsRaw, static_cast<uint32_t>(meshType) & 1u);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    // The new vertices have no final coordinates yet; the next CalculateUVs call fills them in.
    m_RD.isDirty = true;
}

Vector2f Sprite::GetPivot() const
{
    return Vector2f(m_Rect.width * 0.5f + m_Offset.x, m_Rect.height * 0.5f + m_Offset.y);
}

// The rectangle's origin cancels out, leaving half the size plus the offset, over the size: a
// width of 64 and an offset of 16 give (32 + 16) / 64 = 0.75.
Vector2f Sprite::GetSourcePivot() const
{
    const Rectf& t = m_RD.textureRect;
    return Vector2f((0.5f * t.width + t.x + m_Offset.x - t.x) / t.width, (0.5f * t.height + t.y + m_Offset.y - t.y) / t.height);
}

// The offset is the pivot's distance in pixels from the rectangle's centre: width 64 and pivot
// 0.75 give 48 - 32 = 16, and a centred pivot gives 0. GetPivot adds the half size back.
Vector2f Sprite::PivotToOffset(const Rectf& rect, const Vector2f& pivot)
{
    return Vector2f(rect.width * pivot.x + rect.x - (rect.width * 0.5f + rect.x), rect.height * pivot.y + rect.y - (0.5f * rect.height + rect.y));
}

// For a rectangle 64 wide whose texture rectangle starts 5 pixels in and is 50 wide, the left
// padding is 5 and the right 64 - 55 = 9.
Vector4f Sprite::GetPadding(bool) const
{
    const Vector2f& o = m_RD.textureRectOffset;
    const Rectf& t = m_RD.textureRect;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height));
}

Vector4f Sprite::GetOuterUVs(bool) const
{
    Texture2D* tex = m_RD.texture;
    // Without a texture there is no size to divide by, so the whole unit square is returned.
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const float W = static_cast<float>(tex->GetGLWidth()), H = static_cast<float>(tex->GetGLHeight());
    const Rectf& t = m_RD.textureRect;
    return Vector4f(t.x / W, t.y / H, (t.x + t.width) / W, (t.y + t.height) / H);
}

Vector4f Sprite::GetInnerUVs(bool) const
{
    Texture2D* tex = m_RD.texture;
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const float iw = 1.0f / static_cast<float>(tex->GetGLWidth()), ih = 1.0f / static_cast<float>(tex->GetGLHeight());
    const Rectf& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f& b = m_Border;
    // Borders are measured from the full rectangle but applied to the trimmed one, so the padding
    // comes off each: a left border of 8 with 5 pixels of padding lies 3 pixels inside the texture
    // rectangle.
    return Vector4f((b.x + t.x - o.x) * iw, (b.y + t.y - o.y) * ih, (t.x + t.width - (b.z - (m_Rect.width - (o.x + t.width)))) * iw,
                    (t.y + t.height - (b.w - (m_Rect.height - (o.y + t.height)))) * ih);
}

AABB Sprite::GetBounds(const Vector2f& offset) const
{
    // A refused stored size would make the box infinite and every camera
    // would cull by it.
    if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const float w = m_Rect.width / m_PixelsToUnits, h = m_Rect.height / m_PixelsToUnits;
    const float ox = m_Offset.x / m_PixelsToUnits, oy = m_Offset.y / m_PixelsToUnits;
    MinMaxAABB box;
    // Two opposite corners are enough to span the box. A 100 pixel sprite at 100 pixels per unit
    // with its pivot on the left edge has m_Offset.x = -50, so x runs from 0 to 1. The box gets a
    // small depth although the mesh is flat.
    box.Encapsulate(Vector3f(0.5f * w - ox + offset.x, 0.5f * h - oy + offset.y, 0.1f));
    box.Encapsulate(Vector3f(-0.5f * w - ox + offset.x, -0.5f * h - oy + offset.y, -0.1f));
    return AABB(box);
}

void Sprite::GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection, Polygon2D::TPaths& paths, int extrude)
{
    const unsigned used = extrude < 0 ? m_Extrude : static_cast<unsigned>(extrude);
    // Asks for the paths alone: the null mesh outputs keep the sprite's own vertices, indices and
    // texture rectangle out of it.
    GenerateSpriteOutline(m_RD.texture, m_PixelsToUnits, m_Rect, m_Offset, detail, alphaTolerance, holeDetection, used, 1, &paths, nullptr, nullptr,
                          nullptr, nullptr);
}

// All checks come before the first write, so a refused call leaves the old mesh in place. Empty
// arrays pass and give a sprite without geometry.
bool Sprite::OverrideGeometry(const Vector2f* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount)
{
    if (vertexCount > static_cast<uint32_t>(kMaxVertices))
    {
        LogSpriteError(Format("Vertex array is too large. A sprite mesh may not have more than %d vertices.", kMaxVertices), this);
        return false;
    }
    if (indexCount % 3 != 0)
    {
        LogSpriteError("Invalid triangle index count. The number of supplied triangle indices must be a multiple of 3.", this);
        return false;
    }
    // With 4 vertices the indices 0 to 3 pass and 4 is refused, since it would read past the array
    // when drawn.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
        {
            LogSpriteError(Format("Invalid triangle index array. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d.",
                                  static_cast<int>(indexCount), static_cast<int>(vertexCount)),
                           this);
            return false;
        }
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector2f& v = vertices[i];
        // Written so that a NaN coordinate fails too.
        if (!(v.x >= 0.0f && v.x <= m_Rect.width && v.y >= 0.0f && v.y <= m_Rect.height))
        {
            LogSpriteError(Format("Invalid vertex array. Some vertices are outside of the Sprite rectangle: (%f, %f).", m_Rect.width, m_Rect.height), this);
            return false;
        }
    }
    // Waits only once the input is accepted; the arrays are replaced right after.
    WaitOnRenderThreadUse();
    m_RD.SetVertices(vertices, vertexCount, *this);
    m_RD.SetIndices(indices, indexCount);
    return true;
}

// Only sets the flags and leaves the arrays alone, so there is no need to wait for the render
// thread.
void Sprite::ReloadAll()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(kSpriteClassID, sprites);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.SetDirty();
}

namespace
{
void GenerateOutlineForPolygon(Sprite& sprite, float detail, unsigned char alphaTolerance, bool holeDetection, Polygon2D::TPaths& paths)
{
    sprite.GenerateOutline(detail, alphaTolerance, holeDetection, paths, -1);
}

// Textures reloaded (a new master texture limit, the device recreated) may
// have new sizes: every sprite takes its texture coordinates again.
class SpriteTextureReloads : public ITextureSpriteReloadListener
{
public:
    void ReloadSprites() override { Sprite::ReloadAll(); }
};
SpriteTextureReloads s_SpriteTextureReloads;
}  // namespace

// Hooks the sprite code into polygon outlines and texture reloads, which reach it through these
// callbacks.
void Sprite::InitializeClass()
{
    Polygon2D::SetOutlineGenerator(&GenerateOutlineForPolygon);
    SetTextureSpriteReloadListener(&s_SpriteTextureReloads);
}

void Sprite::CleanupClass()
{
    // Another listener may have been set since; only our own is taken away.
    if (GetTextureSpriteReloadListener() == &s_SpriteTextureReloads)
        SetTextureSpriteReloadListener(nullptr);
}

bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& minX, int& minY, int& maxX, int& maxY)
{
    minX = static_cast<int>(std::floor(rect.x));
    minY = static_cast<int>(std::floor(rect.y));
    maxX = static_cast<int>(std::ceil(rect.x + rect.width));
    maxY = static_cast<int>(std::ceil(rect.y + rect.height));
    // Tested before the clamping below, which would hide an overshoot. The minima are not clamped,
    // so a caller can get negative ones along with true.
    const bool outside = minX < 0 || minY < 0 || maxX > textureWidth + 1 || maxY > textureHeight + 1;
    if (maxX > textureWidth)
        maxX = textureWidth;
    if (maxY > textureHeight)
        maxY = textureHeight;
    return outside;
}

// Writes four corners at the depth of the box's centre: bottom left, bottom right, top left, top
// right. The caller's array must have room for all four.
void GetAABBVerticesForSprite(const AABB& bounds, Vector3f* corners)
{
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    corners[0] = Vector3f(c.x - e.x, c.y - e.y, c.z);
    corners[1] = Vector3f(c.x + e.x, c.y - e.y, c.z);
    corners[2] = Vector3f(c.x - e.x, c.y + e.y, c.z);
    corners[3] = Vector3f(c.x + e.x, c.y + e.y, c.z);
}
