// The camera component (class 20): the viewing parameters, the lazily
// recomputed view, projection and world-to-clip matrices, the conversions
// between world, camera, viewport and screen spaces, its targets, its cull
// (CameraCulling.cpp) and its render, which the render loops do
// (RenderLoops/CameraRendering.cpp); the entry points that lower layers call
// reach them through the camera renderer (CameraRenderer.h).
//
// Matrix caches: each matrix is either implicit (derived from the parameters
// and the transform, recomputed when its dirty flag is up) or explicit (set by
// script and kept until reset). The const getters refresh the caches; they
// run on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BitField.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Renderers/Culling/CullingParameters.h"

class Camera;
class CullResults;
class IntermediateRenderers;
class RenderEventsContext;
class RenderLoop;
struct ShadowMapCache;
class RenderTexture;
struct ImageFilter;
class Shader;
class Texture;
namespace Rizuzev { class ShaderPassContext; }
namespace Vezod { class Material; class Component; }

// Per-render view: the VR device hands one per eye.
struct CameraRenderingParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
    float fieldOfView;
    float aspect;
};

enum CameraRenderFlag
{
    kRenderFlagStandalone = 0x01,
    kRenderFlagSetRenderTarget = 0x02,
    kRenderFlagPrepareImageFilters = 0x04,
    kRenderFlagKeepRenderState = 0x08,
    kRenderFlagFinalTarget = 0x10,
    kRenderFlagReplacementShader = 0x20,
    kRenderFlagKeepIntermediateRenderers = 0x40
};

enum CameraClearFlags
{
    kClearSkybox = 1,
    kClearSolidColor = 2,
    kClearDepthOnly = 3,
    kClearNothing = 4
};

enum DepthTextureModeBits
{
    kDepthTexDepthBit = 1,
    kDepthTexDepthNormalsBit = 2
};

// A render loop that stands in for the engine's: it draws the culled scene.
typedef void (*CustomRenderLoopFunc)(Camera& camera, CullResults& results);

// "Hidden/Camera-DepthNormalTexture" from the name map, else from the built-in
// resources; null when missing or unsupported.
Shader* GetCameraDepthNormalsTextureShader();

struct CameraTemporarySettings
{
    int renderingPath;
    float fieldOfView;
    float aspect;
    bool implicitAspect;
};

class Camera : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kMaxColorTargets = 8;

    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();
    // Once a new graphics device is made: every camera whose target texture is
    // gone (none set, or neither loaded nor loadable) renders to the screen.
    static void ResetLostTargetTextures();

    void TransformChanged();

    // ---- Properties ----
    void SetFov(float fov);
    void SetNear(float value);
    void SetFar(float value);
    void SetOrthographicSize(float size);
    void SetOrthographic(bool orthographic);
    void SetAspect(float aspect);
    void ResetAspect();
    void SetDepth(float depth);
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    void SetClearFlags(int flags) { m_ClearFlags = flags; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetEventMask(uint32_t mask) { m_EventMask.m_Bits = mask; }
    void SetNormalizedViewportRect(const Rectf& rect);
    void SetScreenViewportRect(const Rectf& pixels);
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    void SetReplacementShader(Shader* shader, const std::string& tag);
    CameraTemporarySettings GetTemporarySettings() const;
    void SetTemporarySettings(const CameraTemporarySettings& settings);
    void SetLayerCullDistances(const float distances[32]);
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    void SetOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    void SetTargetDisplay(int display) { m_TargetDisplay = display; }
    void SetTargetEye(int eye) { m_TargetEye = eye; }
    void SetStereoMirrorMode(bool mirror) { m_StereoMirrorMode = mirror; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    void CopyFrom(const Camera& other);

    float GetFov() const { return m_FieldOfView; }
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetAspect() const { return m_Aspect; }
    float GetDepth() const { return m_Depth; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    int GetClearFlags() const { return m_ClearFlags; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    uint32_t GetEventMask() const { return m_EventMask.m_Bits; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    int GetRenderingPath() const { return m_RenderingPath; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    int GetTargetDisplay() const { return m_TargetDisplay; }
    int GetTargetEye() const { return m_TargetEye; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    bool GetHDR() const { return m_HDR; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    int GetCameraType() const { return m_CameraType; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    bool IsCurrentlyRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    bool IsImplicitWorldToCamera() const { return m_ImplicitWorldToCamera; }
    bool IsImplicitProjection() const { return m_ImplicitProjection; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    int GetReplacementShaderInstanceID() const { return m_ReplacementShader.GetInstanceID(); }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    IntermediateRenderers& GetIntermediateRenderers() { return *m_IntermediateRenderers; }
    // The camera's render loop (queues and the frame's built-in temporaries).
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    // 0 the projection's, 1 perspective, 2 orthographic.
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }

    // ---- Matrices (main thread; they refresh the caches) ----
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    const Matrix4x4f& GetNonObliqueProjectionMatrix() const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void GetImplicitProjectionMatrix(float nearPlane, Matrix4x4f& out) const;
    void GetImplicitProjectionMatrix(float nearPlane, float farPlane, Matrix4x4f& out) const;
    void GetSkyboxProjectionMatrix(float nearPlane, Matrix4x4f& out) const;
    Vector3f GetPosition() const;
    bool CalculateCanDoShadows() const;
    float CalculateShadowDistance() const;

    // ---- Rectangles ----
    // Pixels of the viewport inside the target (the flag has no effect).
    Rectf GetCameraRect(bool zeroOrigin = true) const;
    RectInt GetScreenViewportRectInt() const;
    Rectf GetRenderRectangle() const;
    void WindowSizeHasChanged();

    // ---- Conversions ----
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(const Vector2f& point) const;
    Ray ViewportPointToRay(const Vector2f& point) const;
    float CalculateNearPlaneWorldSpaceLength() const;
    float CalculateFarPlaneWorldSpaceLength() const;

    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f nonObliqueProjection;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitNonObliqueProjection;
    };
    void SaveMatrixState(MatrixState& state) const;
    void RestoreMatrixState(const MatrixState& state);

    // ---- Targets ----
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffers(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture* const* colorTextures);
    // Script buffers: a render texture (null for the screen) and its surface
    // (invalid for the back buffer's). False, with the error logged, when they mix.
    bool SetTargetBuffersScript(int count, const RenderTexture* const* colorTextures, const RenderSurfaceHandle* colors,
                                const RenderTexture* depthTexture, RenderSurfaceHandle depth);
    void SetTargetTextureBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                 RenderTexture* const* colorTextures);
    RenderSurfaceHandle GetTargetColorBuffer(int index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    // The render loop's image effects choose where the rest of the frame draws.
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

    // ---- Image filters and command buffers ----
    // The record goes unchanged to the render loop's image-filter chain.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // The command buffers attached to this camera's 23 render events.
    RenderEventsContext& GetRenderEventsContext() { return *m_RenderEvents; }

    // ---- Culling (CameraCulling.cpp) ----
    void Cull(CullResults& results);
    void StandaloneCull(Shader* replacementShader, const std::string& replacementTag, CullResults& results);
    void CustomCull(const CameraCullingParameters& parameters, CullResults& results);
    void CalculateCullingParameters(CullingParameters& parameters) const;
    void CalculateCustomCullingParameters(CullingParameters& parameters, const Plane* planes, int planeCount) const;
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& worldToClip, float farClip, float& baseFarDistance,
                                bool implicitNearFar) const;
    void CalculateFarCullDistances(float distances[32], float baseFarDistance) const;
    void PrepareCullingParameters(const CameraCullingParameters& parameters, int renderingPath, CullResults& results);
    void PrepareSceneCullingParameters(const CameraCullingParameters& parameters, int renderingPath, CullResults& results);
    void PrepareCullingParametersRendererArrays(const CameraCullingParameters& parameters, CullResults& results);
    static void PrepareLODCullingData(CullResults& results, Camera* camera);
    int CalculateRenderingPath() const;
    bool GetRenderImmediateObjects() const { return false; }

    // ---- Rendering (RenderLoops/CameraRendering.cpp; Render(results, context,
    // flags), RenderStereo, the stand-alone renders, the clean-up after a
    // render and the stereo queries are the camera's own, in Camera.cpp) ----
    bool IsValidToRender() const;
    CameraRenderingParams ExtractCameraRenderingParams() const;
    void SetupRender(Rizuzev::ShaderPassContext& context, int flags);
    void SetupRender(Rizuzev::ShaderPassContext& context, const CameraRenderingParams& params, int flags);
    void SetCameraShaderProps(Rizuzev::ShaderPassContext& context, const CameraRenderingParams& params);
    void Render(CullResults& results, Rizuzev::ShaderPassContext& context, int flags);
    void Render(CullResults& results, Rizuzev::ShaderPassContext& context, const CameraRenderingParams& params, int flags);
    void DoRender(CullResults& results, CustomRenderLoopFunc customRenderLoop, int flags);
    void RenderStereo(int flags);
    void StandaloneRender(int flags, Shader* replacementShader, const std::string& replacementTag);
    // The filter, when given, is the extra cull callback of every face's cull.
    bool StandaloneRenderToCubemap(Texture* texture, int faceMask, CustomCullCallback filter = nullptr, void* userData = nullptr);
    void StandaloneSetup(Rizuzev::ShaderPassContext& context);
    void Clear();
    void ClearNoSkybox(bool colorOnly);
    // The material of an enabled Skybox component on the camera's object that
    // has one, else the render settings' sky material; null without either.
    Vezod::Material* GetSkyboxMaterial() const;
    // Draws the sky when the camera clears with it and has a sky material.
    void RenderSkybox();
    void UpdateDepthTextures(CullResults& results);
    void CleanupDepthTextures();
    void CleanupAfterRendering(CullResults* results);
    void ClearIntermediateRenderers(int flags);
    bool CalculateUsingHDR() const;
    // Why "m_HDR" is not honoured, in the order of the checks; empty when it is.
    std::vector<std::string> GetHDRWarnings() const;
    // Type 2 is the camera's current target; the others are its render loop's
    // temporary buffers (slots 0 to 14).
    RenderTexture* GetBuiltinRenderTexture(int type) const;
    // Steps 12 and 14 of a render on their own.
    void DoRenderPostLayers();
    // The lens flares, when the game object has an enabled flare layer.
    void RenderFlareLayer();
    void DoRenderGUILayer();
    bool CalculateNeedsToRenderIntoRT() const;
    int CalculateAntiAliasingForRT() const;
    bool GetUsesScreenForCompositing(bool forceIntoRT) const;
    bool ApplyRenderTexture();
    bool GetStereoEnabled() const;
    int GetStereoEyeBegin() const;
    int GetStereoEyeEnd() const;
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }

    // ---- Fields scripts read and write as they are ----
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    void SetCameraType(int type) { m_CameraType = type; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoSeparation(float value) { m_StereoSeparation = value; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float value) { m_StereoConvergence = value; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool value) { m_ClearStencilAfterLightingPass = value; }

    // The render loop every render of this process uses instead of the
    // engine's (null: the engine's, which clears only until it exists).
    static void SetCustomRenderLoop(CustomRenderLoopFunc loop);

private:
    friend class RenderManager;
    friend class CameraLoopRenderer;
    // The camera's render loop and shadow-map cache, made by the camera
    // renderer with the camera and freed with it.
    void CreateRenderLoopState();
    void DestroyRenderLoopState();
    // The render loops' side of RenderStereo, StandaloneRender and
    // StandaloneRenderToCubemap.
    void RenderStereoWithLoops(int flags);
    void StandaloneRenderWithLoops(int flags, Shader* replacementShader, const std::string& replacementTag);
    bool StandaloneRenderToCubemapWithLoops(Texture* texture, int faceMask, CustomCullCallback filter, void* userData);
    void MarkProjectionDirty() { m_DirtyProjection = m_DirtyWorldToClip = true; }
    void RenderDepthTexture(CullResults& results, Rizuzev::ShaderPassContext& context);
    // The visible objects' view normals and linear depth through the
    // "Hidden/Camera-DepthNormalTexture" shader by "RenderType" (nothing when
    // the shader is missing or unsupported).
    void RenderDepthNormalsTexture(CullResults& results, Rizuzev::ShaderPassContext& context);

    template<class TransferFunction>
    void TransferOldVersionConversions(TransferFunction& transfer);

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonObliqueProjectionMatrix;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffers[kMaxColorTargets];
    int m_TargetColorBufferCount;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetColorTextures[kMaxColorTargets];
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    RenderTexture* m_CurrentTargetTexture;
    int m_TargetDisplay;
    int m_TargetEye;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    IntermediateRenderers* m_IntermediateRenderers;
    RenderLoop* m_RenderLoop;
    RenderEventsContext* m_RenderEvents;
    // Shadow maps kept for the later passes of one render.
    ShadowMapCache* m_ShadowMapCache;
    int m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    BitField m_EventMask;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_FieldOfView;
    float m_NearClip;
    float m_FarClip;
    int m_RenderingPath;
    float m_LayerCullDistances[32];
    float m_Aspect;
    int m_OpaqueSortMode;
    int m_TransparencySortMode;
    int m_DepthTextureMode;
    mutable bool m_DirtyWorldToCamera;
    mutable bool m_DirtyProjection;
    mutable bool m_DirtyWorldToClip;
    mutable bool m_DirtyNonObliqueProjection;
    bool m_ImplicitWorldToCamera;
    bool m_ImplicitProjection;
    bool m_ImplicitNonObliqueProjection;
    bool m_ImplicitAspect;
    bool m_Orthographic;
    bool m_OcclusionCulling;
    bool m_LayerCullSpherical;
    bool m_HDR;
    bool m_UsingHDR;
    bool m_IsRendering;
    bool m_IsRenderingStereo;
    bool m_IsCulling;
    bool m_ClearStencilAfterLightingPass;
    float m_StereoSeparation;
    float m_StereoConvergence;
    int m_CameraType;
    bool m_StereoMirrorMode;
    // While a cube render texture takes a face: the face and the depth it uses.
    int m_CubeFaceTarget = -1;
    RenderSurfaceHandle m_CubeFaceDepth;
};

// The target's rectangle, always at the origin (the flag has no effect).
Rectf GetCameraTargetRect(const Camera& camera, bool zeroOrigin = true);
Rectf GetCameraOrWindowRect(const Camera* camera);
// Switches the device to the camera's display when it is another one that exists.
void HandleSecondaryDisplay(const Camera& camera);
// Pixel-correct drawing over the whole screen (software cursor, splash): the
// device viewport is the screen, the projection its pixels, the view identity.
void SetupPixelCorrectCoordinates();
// What StoreRenderState saves of the device and the render manager, and
// puts back with RestoreRenderState.
struct CameraRenderOldState
{
    RectInt viewport;
    int activeRenderTextureID;
    bool sRGBWrite;
    int currentCameraID;
    Matrix4x4f world, view, projection;
};
void StoreRenderState(CameraRenderOldState& state);
void RestoreRenderState(const CameraRenderOldState& state, Rizuzev::ShaderPassContext& context);

// Clears the rectangle of the active target with the mask's buffers.
void ClearFramebuffer(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color);
