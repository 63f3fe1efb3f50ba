// The realtime-GI debug overlay: one selected object (a mesh renderer or a
// terrain) and one kind of GI texture. When a camera finishes rendering, the
// selected object's bounds are drawn in the scene and the selected system's
// texture, with the object's lightmap UV layout over it as a wireframe, in a
// panel at the bottom left of the screen. Scripts cycle through the objects
// or step through them and choose the texture kind.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Objects/PPtr.h"

class ChannelAssigns;
class EnlightenRuntimeManager;
class GfxDevice;
class MeshRenderer;
class Rand;
class Texture;
class Texture2D;
namespace Vezod
{
class GameObject;
class Material;
}

extern const ColorRGBAf kUVColor;
extern const ColorRGBAf kBoxColor;
extern const ColorRGBAf kPixelPerfectBoxColor;

// Kinds drawn with the static lightmap UVs: 5 and 6.
bool IsBakedUV(int textureType);
// 0 (static) for 5 and 6, 1 (dynamic) otherwise.
int GetLightmapTypeFromGIType(int textureType);

// Where DoRenderUVOverlay puts the panel and its frame for a screen and a
// texture; scale 0 or below shows the texture at its own size.
struct OverlayPanel
{
    RectInt panel;
    RectInt frame;
    ColorRGBAf frameColor;
};
OverlayPanel ComputeOverlayPanel(int screenWidth, int screenHeight, int textureWidth, int textureHeight, float scale);

// The debug materials: created once from their shaders (hide flags 61) and
// kept. Each sets its pass 0 and returns the channels, or null when its
// shader is missing.
const ChannelAssigns* ApplyTextureUVShader(Texture* texture, int textureType, const Vector4f& scaleOffset);
const ChannelAssigns* ApplyColoredShader(const ColorRGBAf& color);
const ChannelAssigns* ApplyVertexColorsShader();
const ChannelAssigns* ApplyUVsAsPositionsShader(const ColorRGBAf& color, const Vector4f& scaleOffset, int lightmapType);
// The material last made for a shader name, or null (for tests).
Vezod::Material* GetOverlayDebugMaterial(const char* shaderName);

void DoRenderBoundingBox(const AABB& box);
void RenderBoundingBox(GfxDevice& device, const AABB& box);
// The twelve edges of the box enlarged by 1% of its extents, as 24 line ends:
// the four bottom edges, the four top ones, the four vertical ones.
void GetBoundingBoxLines(const AABB& box, Vector3f out[24]);
void DoRenderUVOverlay(Texture* texture, int lightmapType, Object* object, int textureType, float scale);
void DrawTextureWithUVOverlay(Texture* texture, Vezod::GameObject* gameObject, const Rectf& rect, const Rectf& visibleRect, int textureType,
                              bool flag);
ColorRGBAf GenerateRandomColor(Rand& random, const ColorRGBAf* mix);
ColorRGBAf GenerateMixedColor(const ColorRGBA32& bytes, const ColorRGBAf& color);

class OverlayManager
{
public:
    OverlayManager();
    ~OverlayManager();

    static bool IsAvailable();
    static OverlayManager& Get();
    static void Create();
    static void Destroy();

    // (object, input-system hash) per renderer record of the scene mapping;
    // a chunked terrain once.
    std::vector<std::pair<Object*, Hash128>> GetLightmapInstances() const;

    void SetCycleMode(bool on);
    void Clear();
    void ResetTextures();
    void DoCycleSkipInstances(int n);
    void DoCycleSkipSystems(int n);
    void UpdateCachedTexture();
    void RenderOverlays();

    bool GetCycleMode() const { return m_CycleMode; }
    bool GetPaused() const { return m_Paused; }
    void SetPaused(bool paused) { m_Paused = paused; }
    int GetTextureType() const { return m_TextureType; }
    void SetTextureType(int type) { m_TextureType = type; }
    int GetSelectedInstanceID() const { return m_SelectedInstanceID; }
    const Hash128& GetSelectedSystemHash() const { return m_SelectedSystemHash; }
    int GetCycleIndex() const { return m_CycleIndex; }
    float GetCycleInterval() const { return m_CycleInterval; }
    Texture2D* GetCachedTexture() const;
    // The manager the overlay reads; the process's own when none is set.
    void SetRuntimeManager(EnlightenRuntimeManager* manager) { m_Runtime = manager; }

private:
    EnlightenRuntimeManager* Runtime() const;
    void Select(int index, Object* object, const Hash128& hash);

    int32_t m_SelectedInstanceID = 0;
    int32_t m_TextureType = 3;
    Hash128 m_SelectedSystemHash;
    Hash128 m_CachedTextureHash;
    PPtr<Texture2D> m_CachedTexture;
    int32_t m_DisplayFilterMode = 0;
    bool m_CycleMode = false;
    bool m_Paused = false;
    int32_t m_CycleIndex = 0;
    float m_CycleInterval = 2.0f;
    double m_NextCycleTime = 0.0;
    EnlightenRuntimeManager* m_Runtime = nullptr;
};

// The camera hook: the overlay of the process's manager, when it exists.
void RenderGIOverlays();
