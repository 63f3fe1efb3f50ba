// The software cursor's host: it draws the platform's cursor texture through
// GUI texture drawing, in pixel coordinates with y upwards (the input
// manager's mouse space). Installed by the IMGUI module.
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/CursorRendering.h"

class GUISoftwareCursorHost : public ISoftwareCursorHost
{
public:
    ISoftwareCursorTexture* GetSoftwareCursor() override;
    Vector2f GetCursorHotspot() override;
    bool GetShowCursor() override;
    Vector2f GetMousePosition() override;
    void SaveMVPMatrices() override;
    void RestoreMVPMatrices() override;
    void SetupPixelCorrectCoordinates() override;
    void DrawGUITexture(const Rectf& rect, ISoftwareCursorTexture& texture, ColorRGBA32 color) override;

private:
    Matrix4x4f m_World, m_View, m_Projection;
};
