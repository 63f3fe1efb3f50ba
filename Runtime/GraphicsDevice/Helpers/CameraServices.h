// What the drawing helpers, the temporary render-texture pool and the cameras
// share: the object matrix, the current camera, pixel-space matrices with
// their half-texel offsets, rectangle rounding, point projection through camera
// matrices, frustum planes of a matrix and their shader globals, and savers of
// the device matrices.
//
// The current camera is asked of the render manager through ICurrentCameraQuery,
// which it sets while it exists; without one there is no current camera.
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Plane.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"

class GfxDevice;

// The render manager's current camera, as the helpers read it.
struct CurrentCameraInfo
{
    Matrix4x4f worldToCamera;   // the camera's view matrix
    RectInt screenViewport;     // in whole pixels
    Rectf pixelRect;            // the viewport in its target, in pixels
    Rectf renderRect;           // what the camera renders into now, in pixels
    bool usingHDR = false;      // the camera renders in HDR this frame
    // What particle size limits and velocity stretching read.
    bool orthographic = false;
    float farClip = 1000.0f;
    // The world width of the viewport at the far plane, filled only when the
    // caller sets wantFarPlaneWorldWidth: it takes two matrix inversions, and
    // the query runs for every camera render.
    bool wantFarPlaneWorldWidth = false;
    float farPlaneWorldWidth = 0.0f;
    Vector3f velocity;                // world space, per second
};

class ICurrentCameraQuery
{
public:
    virtual ~ICurrentCameraQuery() {}
    // Fills the info and answers true when there is a current camera that
    // could be had (loaded when needed).
    virtual bool QueryCurrentCamera(CurrentCameraInfo& info) = 0;
};
ICurrentCameraQuery* GetCurrentCameraQuery();
void SetCurrentCameraQuery(ICurrentCameraQuery* query);
// The current camera through the query; false without one.
bool GetCurrentCamera(CurrentCameraInfo& info);

// Sets the main-thread device's world matrix and transform type for one object.
void SetupObjectMatrix(const Matrix4x4f& matrix, TransformType type);

// The device's projection becomes an orthographic projection of the unit
// square (0 to 1 in x and y) between zNear and zFar, shifted by half a pixel of
// the viewport on devices with a half-texel offset unless noHalfTexelOffset is
// set; its view matrix becomes the identity.
void LoadFullScreenOrthoMatrix(float zNear, float zFar, bool noHalfTexelOffset, GfxDevice& device);

// Rounds for the device: origin to the nearest pixel, far edges likewise, the
// size being what lies between.
RectInt RectfToRectInt(const Rectf& rect);
inline Rectf RectIntToRectf(const RectInt& rect)
{
    return Rectf(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width), static_cast<float>(rect.height));
}
// No shift is needed on this platform.
inline void ApplyViewportOffsetIfNeeded(GfxDevice&, RectInt&) {}

// An orthographic projection of the rectangle, near -1, far 100.
void CalcPixelMatrix(const Rectf& rect, Matrix4x4f& matrix);
// (0, 0) without the half-texel capability.
void GetHalfTexelOffsets(float& offsetX, float& offsetY);
void ApplyTexelOffsetsToPixelMatrix(bool flip, Matrix4x4f& matrix);
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip);
// Rounds the rectangle as RectfToRectInt does and sets it as the device viewport.
void SetGLViewport(const Rectf& rect);

// Pixel position (x, y) in the integer viewport and the distance in front of
// the camera (z); false and the zero vector for a point in the camera's plane.
// The trailing flag has no effect.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out, bool offscreen = false);
// The world point at pixel (x, y) and distance z in front of the camera; false
// and the zero vector when the matrices give no such point.
bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out, bool offscreen = false);

// Left, right, bottom, top, near, far, with unit normals; for a world-to-clip
// matrix they face into the frustum.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane* planes);
void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane* plane);
// The six world-space planes of the device's projection x view as the
// built-in "vezod_CameraWorldClipPlanes0" to "...5".
void SetClippingPlaneShaderProps(GfxDevice& device);

// Saves the device's world, view and projection matrices and puts them back
// when it goes out of scope (the clip-plane globals follow).
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// As DeviceMVPMatricesState, for the view and projection only.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
