// What the drawing helpers and the temporary render-texture pool use of the
// cameras and renderers code: the object matrix, the current camera, the
// full-screen orthographic matrices and a saver of the device matrices.
//
// The current camera is asked through a query that the camera code installs;
// without one there is no current camera.
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

class GfxDevice;

// The render manager's current camera, as the helpers read it.
struct CurrentCameraInfo
{
    Matrix4x4f worldToCamera;   // the camera's view matrix
    RectInt screenViewport;     // in whole pixels
};

// Fills the info and answers true when there is a current camera that could be
// had (loaded when needed).
typedef bool CurrentCameraQuery(CurrentCameraInfo& info);
void SetCurrentCameraQuery(CurrentCameraQuery* query);
bool GetCurrentCamera(CurrentCameraInfo& info);

// Sets the main-thread device's world matrix and transform type for one object.
void SetupObjectMatrix(const Matrix4x4f& matrix, TransformType type);

// The device's projection becomes an orthographic projection of the unit
// square (0 to 1 in x and y) between zNear and zFar, shifted by half a pixel of
// the viewport on devices with a half-texel offset unless noHalfTexelOffset is
// set; its view matrix becomes the identity.
void LoadFullScreenOrthoMatrix(float zNear, float zFar, bool noHalfTexelOffset, GfxDevice& device);

// Saves the device's world, view and projection matrices and puts them back
// when it goes out of scope.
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
