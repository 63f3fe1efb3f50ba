#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"

#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"

namespace
{
    CurrentCameraQuery* s_CurrentCameraQuery = nullptr;
}

void SetCurrentCameraQuery(CurrentCameraQuery* query)
{
    s_CurrentCameraQuery = query;
}

bool GetCurrentCamera(CurrentCameraInfo& info)
{
    return s_CurrentCameraQuery && s_CurrentCameraQuery(info);
}

void SetupObjectMatrix(const Matrix4x4f& matrix, TransformType type)
{
    GetGfxDevice()->SetWorldMatrixAndType(matrix, type);
}

void LoadFullScreenOrthoMatrix(float zNear, float zFar, bool noHalfTexelOffset, GfxDevice& device)
{
    float left = 0.0f, right = 1.0f, bottom = 0.0f, top = 1.0f;
    if (gGraphicsCaps.usesHalfTexelOffset && !noHalfTexelOffset)
    {
        const RectInt viewport = device.GetViewport();
        if (viewport.width > 0 && viewport.height > 0)
        {
            const float dx = 0.5f / static_cast<float>(viewport.width);
            const float dy = 0.5f / static_cast<float>(viewport.height);
            left += dx;
            right += dx;
            bottom -= dy;
            top -= dy;
        }
    }
    Matrix4x4f projection;
    projection.SetOrtho(left, right, bottom, top, zNear, zFar);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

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
}
