// The far-tree images of a terrain: one picture of every tree prototype, seen
// from the viewing camera's pitch and yaw, side by side in one atlas that the
// billboards sample. A hidden orthographic camera draws them; they are drawn
// again only when the viewing direction turns by a tenth of a degree or more.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

class Camera;
class RenderTexture;
class TreeDatabase;

class ImposterRenderTexture
{
public:
    explicit ImposterRenderTexture(const TreeDatabase& database);
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    // Draws every prototype again when the camera has turned or the atlas has
    // lost its surfaces; true exactly when this call pointed the imposter
    // camera back at the mip-mapped atlas (the caller rebinds it).
    bool UpdateImposters(const Camera& renderingCamera);
    // False when unchanged; otherwise the camera draws into the mip-mapped
    // atlas (true) or the plain one (false).
    bool SetUseMipmap(bool useMipmap);
    // a = 1 - cos of the last pitch; b = the flattening factor (0.1 to 1).
    void GetBillboardParams(float& a, float& b) const;

    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    RenderTexture* GetMipmappedTexture() const { return m_MipmappedTexture; }
    RenderTexture* GetTexture() const { return m_Texture; }
    // The atlas the camera draws into now.
    RenderTexture* GetCurrentTexture() const { return m_UseMipmap ? m_MipmappedTexture : m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    bool IsUsable() const { return m_Usable; }
    bool GetUseMipmap() const { return m_UseMipmap; }
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    int GetUnchangedUpdates() const { return m_UnchangedUpdates; }
    int GetTextureHeight() const { return m_TextureHeight; }

    // The atlas width and each prototype's area for the given aspect ratios:
    // shares proportional to the ratio (capped at 1) plus a texel of gap,
    // the width the power of two nearest to their sum, at most maxWidth, and
    // at least 1 texel.
    static int ComputeLayout(const std::vector<float>& aspectRatios, int textureHeight, int maxWidth, std::vector<Rectf>& areas);
    // An aspect ratio as the layout and the camera use it: at most 1, and 1
    // for a prototype of no height (its ratio is not a number).
    static float UsableAspect(float aspectRatio);

private:
    void UpdateImposter(const Rectf& area, int prototypeIndex);

    const TreeDatabase& m_TreeDatabase;
    std::vector<Rectf> m_Areas;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Texture = nullptr;
    RenderTexture* m_MipmappedTexture = nullptr;
    bool m_Usable = false;
    float m_CameraAngleX;
    float m_CameraAngleY;
    bool m_UseMipmap = true;
    int32_t m_UnchangedUpdates = 0;
    int32_t m_TextureHeight = 256;
    int32_t m_MaxTextureWidth = 2048;
    Matrix4x4f m_CameraToWorld = Matrix4x4f::identity;
};
