/*
 * Builds, applies and restores the matrices, viewport and clip planes a graphics device draws
 * with, and converts points between world and pixel space. Pixel drawing goes from a rectangle to
 * an orthographic matrix, then a half-texel correction, then the device. Projection and
 * unprojection are pure arithmetic on the matrices passed in. The two state classes read the
 * device's matrices when constructed and set them again when destroyed, then refresh the shader
 * clip planes, which are derived from whatever matrices the device holds at that moment.
 */
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"

#include <cmath>

VEZOD_INTERFACE_SLOT(ICurrentCameraQuery, s_CurrentCameraQuery, GetCurrentCameraQuery, SetCurrentCameraQuery);

bool GetCurrentCamera(CurrentCameraInfo& info)
{
    // While the slot is null this returns false and leaves info untouched.
    return s_CurrentCameraQuery != nullptr && s_CurrentCameraQuery->QueryCurrentCamera(info);
}

void SetupObjectMatrix(const Matrix4x4f& matrix, TransformType type)
{
    GetGfxDevice()->SetWorldMatrixAndType(matrix, type);
}

namespace
{
// Floor for pixel coordinates: negative values are truncated after moving them
// down by just under one, so -1.0 stays -1.
int FloorfToIntPixel(float value)
{
    return value >= 0.0f ? static_cast<int>(value) : static_cast<int>(value - 0.99999994f);
}

float Dot4(const Vector4f& row, const Vector3f& p)
{
    return row.x * p.x + row.y * p.y + row.z * p.z + row.w;
}

Plane NormalizedPlane(const Vector4f& v)
{
    Plane plane(v.x, v.y, v.z, v.w);
    plane.NormalizeSafe();
    return plane;
}

int ClipPlaneVectorIndex()
{
    // The name lookup runs once, on the first call, and its result is kept for the process. The -1
    // start value is what SetClippingPlaneShaderProps reads as "no such parameter".
    static const int index = [] {
        int value = -1;
        IsVectorBuiltinParam("vezod_CameraWorldClipPlanes0", &value);
        return value;
    }();
    return index;
}
}  // namespace

RectInt RectfToRectInt(const Rectf& rect)
{
    RectInt result;
    result.x = FloorfToIntPixel(rect.x + 0.5f);
    result.y = FloorfToIntPixel(rect.y + 0.5f);
    // The size comes from the rounded right edge, not from rounding the width, so rectangles that
    // touch still touch in pixels. With x 10.4 and width 20.3, x becomes 10 and the right edge
    // 30.7 becomes 31, giving width 21; a neighbour starting at 30.7 also starts at 31.
    result.width = static_cast<int>(rect.x + rect.width + 0.5f) - result.x;
    result.height = static_cast<int>(rect.y + rect.height + 0.5f) - result.y;
    return result;
}

void CalcPixelMatrix(const Rectf& rect, Matrix4x4f& matrix)
{
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void GetHalfTexelOffsets(float& offsetX, float& offsetY)
{
    offsetX = offsetY = 0.0f;
    if (gGraphicsCaps.usesHalfTexelOffset)
    {
        offsetX = 0.5f;
        offsetY = gGraphicsCaps.usesOpenGLTextureCoords ? 0.5f : -0.5f;
    }
}

void ApplyTexelOffsetsToPixelMatrix(bool flip, Matrix4x4f& matrix)
{
    float offsetX, offsetY;
    GetHalfTexelOffsets(offsetX, offsetY);
    // Scaling by the diagonal turns pixels into clip units: for a rectangle 200 wide the scale is
    // 2/200, so an offset of 0.5 shifts the result by 0.005, half a pixel. This needs the matrix
    // to hold its final scale already.
    matrix.Get(0, 3) -= offsetX * matrix.Get(0, 0);
    matrix.Get(1, 3) -= (flip ? -offsetY : offsetY) * matrix.Get(1, 1);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip)
{
    Matrix4x4f projection;
    CalcPixelMatrix(rect, projection);
    ApplyTexelOffsetsToPixelMatrix(flip, projection);
    device.SetProjectionMatrix(projection);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void SetGLViewport(const Rectf& rect)
{
    GfxDevice& device = *GetGfxDevice();
    RectInt viewport = RectfToRectInt(rect);
    // The offset is applied after rounding, on whole pixels, and must come before the viewport is
    // set.
    ApplyViewportOffsetIfNeeded(device, viewport);
    device.SetViewport(viewport);
}

bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out, bool)
{
    // This is the clip-space w that x and y are divided by; near zero the point has no finite
    // image. A negative w still succeeds, so callers tell points behind the camera by a negative
    // out.z.
    const float w = Dot4(worldToClip.GetRow(3), p);
    if (std::fabs(w) <= 1.0e-7f)
    {
        out.Set(0.0f, 0.0f, 0.0f);
        return false;
    }
    const float x = Dot4(worldToClip.GetRow(0), p) / w;
    const float y = Dot4(worldToClip.GetRow(1), p) / w;
    out.x = static_cast<float>(viewport.x) + static_cast<float>(viewport.width) * (x + 1.0f) * 0.5f;
    out.y = static_cast<float>(viewport.y) + static_cast<float>(viewport.height) * (y + 1.0f) * 0.5f;
    // The camera looks down its negative Z axis, so the negated dot product is the distance in
    // front of it, in world units when the axis has unit length.
    out.z = -Dot(cameraToWorld.GetAxisZ(), p - cameraToWorld.GetPosition());
    return true;
}

bool CameraUnProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out, bool)
{
    // The depth 0.95 just picks some point on the pixel's view ray; p.z, a distance from the
    // camera, is applied further down.
    const Vector3f ndc((p.x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f,
                       (p.y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f, 0.95f);
    const Vector4f row3 = clipToWorld.GetRow(3);
    const float h = Dot4(row3, ndc);
    if (std::fabs(h) <= 1.0e-7f)
    {
        out.Set(0.0f, 0.0f, 0.0f);
        return false;
    }
    const Vector3f point(Dot4(clipToWorld.GetRow(0), ndc) / h, Dot4(clipToWorld.GetRow(1), ndc) / h,
                         Dot4(clipToWorld.GetRow(2), ndc) / h);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f forwardBack = cameraToWorld.GetAxisZ();
    const Vector3f offset = point - cameraPosition;
    const float depth = -Dot(forwardBack, offset);
    if (std::fabs(depth) < 1.0e-6f)
    {
        out.Set(0.0f, 0.0f, 0.0f);
        return false;
    }
    // A last row of (0, 0, 0, 1) means no perspective: rays are parallel, so the point slides
    // along the camera axis. Otherwise rays meet at the camera and the offset is scaled. With
    // depth 95 and p.z 10, the first case moves 85 back towards the camera, the second multiplies
    // the offset by 10/95.
    if (row3.x == 0.0f && row3.y == 0.0f && row3.z == 0.0f && row3.w == 1.0f)
        out = point + forwardBack * (depth - p.z);
    else
        out = cameraPosition + offset * (p.z / depth);
    return true;
}

// A point is inside when -w <= x <= w, and likewise for y and z, so the sum and difference of row
// 3 with another row give two planes whose positive side is inside. The planes lie in the space m
// transforms from, and the array must hold six.
void ExtractProjectionPlanes(const Matrix4x4f& m, Plane* planes)
{
    const Vector4f r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    planes[0] = NormalizedPlane(r3 + r0);
    planes[1] = NormalizedPlane(r3 - r0);
    planes[2] = NormalizedPlane(r3 + r1);
    planes[3] = NormalizedPlane(r3 - r1);
    planes[4] = NormalizedPlane(r3 + r2);
    planes[5] = NormalizedPlane(r3 - r2);
}

void ExtractProjectionNearPlane(const Matrix4x4f& m, Plane* plane)
{
    *plane = NormalizedPlane(m.GetRow(3) + m.GetRow(2));
}

void SetClippingPlaneShaderProps(GfxDevice& device)
{
    const int first = ClipPlaneVectorIndex();
    if (first < 0)
        return;
    Plane planes[6];
    ExtractProjectionPlanes(device.GetDeviceProjectionMatrix() * device.GetViewMatrix(), planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // The six planes fill consecutive parameters from the first index, so those enum values must
    // stay adjacent and in plane order.
    for (int i = 0; i < 6; ++i)
        values.SetVectorParam(static_cast<BuiltinShaderVectorParam>(first + i),
                              Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
}

void LoadFullScreenOrthoMatrix(float zNear, float zFar, bool noHalfTexelOffset, GfxDevice& device)
{
    float offsetX = 0.0f, offsetY = 0.0f;
    if (gGraphicsCaps.usesHalfTexelOffset && !noHalfTexelOffset)
    {
        const RectInt viewport = device.GetViewport();
        // The projected range is 0 to 1 across the viewport, so half a texel is 0.5 / width,
        // 0.0005 at 1000 pixels. An empty viewport gets no offset, which avoids dividing by zero.
        offsetX = viewport.width != 0 ? 0.5f / static_cast<float>(viewport.width) : 0.0f;
        const float half = viewport.height != 0 ? 0.5f / static_cast<float>(viewport.height) : 0.0f;
        offsetY = gGraphicsCaps.usesOpenGLTextureCoords ? half : -half;
    }
    Matrix4x4f projection;
    projection.SetOrtho(offsetX, 1.0f + offsetX, offsetY, 1.0f + offsetY, zNear, zFar);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
}

// The destructor uses the device again, so it must outlive this object.
DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    // Setting the view matrix resets the world matrix on the GL devices: the
    // world matrix goes back last.
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // Comes last because the planes are computed from the projection and view just restored.
    SetClippingPlaneShaderProps(m_Device);
}

DeviceViewProjMatricesState::DeviceViewProjMatricesState(GfxDevice& device)
    : m_Device(device), m_View(device.GetViewMatrix()), m_Projection(device.GetProjectionMatrix())
{
}

// The world matrix is not saved here, so where setting the view resets it, code after the scope
// must set its own.
DeviceViewProjMatricesState::~DeviceViewProjMatricesState()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetClippingPlaneShaderProps(m_Device);
}
