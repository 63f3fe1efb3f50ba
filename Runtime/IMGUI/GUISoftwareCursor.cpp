/*
 * Supplies the software cursor's texture, hotspot, position and visibility, and draws it through
 * the GUI texture code. Drawing is meant to be bracketed: save the matrices, set up pixel
 * coordinates, draw, restore. The saved matrices are the only state kept here, and a missing
 * source, manager or device gives a neutral value or no action.
 */
#include "Runtime/IMGUI/GUISoftwareCursor.h"

#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Base/Texture.h"

ISoftwareCursorTexture* GUISoftwareCursorHost::GetSoftwareCursor()
{
    ISoftwareCursorSource* source = GetSoftwareCursorSource();
    return source != nullptr ? source->GetSoftwareCursor() : nullptr;
}

Vector2f GUISoftwareCursorHost::GetCursorHotspot()
{
    ISoftwareCursorSource* source = GetSoftwareCursorSource();
    return source != nullptr ? source->GetCursorHotspot() : Vector2f(0, 0);
}

bool GUISoftwareCursorHost::GetShowCursor()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->GetShowCursor();
}

Vector2f GUISoftwareCursorHost::GetMousePosition()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? input->GetMousePosition() : Vector2f(0, 0);
}

void GUISoftwareCursorHost::SaveMVPMatrices()
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        m_World = device->GetWorldMatrix();
        m_View = device->GetViewMatrix();
        m_Projection = device->GetProjectionMatrix();
    }
}

void GUISoftwareCursorHost::RestoreMVPMatrices()
{
    if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        device->SetWorldMatrix(m_World);
        device->SetViewMatrix(m_View);
        device->SetProjectionMatrix(m_Projection);
    }
}

void GUISoftwareCursorHost::SetupPixelCorrectCoordinates()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    // Tested before anything is changed, so viewport and matrices are set together or not at all.
    if (device == nullptr || screen == nullptr)
        return;
    const Rectf whole(0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
    // The viewport is not among the things SaveMVPMatrices keeps, so RestoreMVPMatrices does not
    // bring the former one back.
    SetGLViewport(whole);
    LoadPixelMatrix(whole, *device, true, false);
    // A world matrix left over from earlier drawing would shift or scale the cursor's pixel
    // rectangle.
    device->SetWorldMatrix(Matrix4x4f::identity);
}

void GUISoftwareCursorHost::DrawGUITexture(const Rectf& rect, ISoftwareCursorTexture& cursor, ColorRGBA32 color)
{
    // Looked up by ID for each draw, so an ID that no longer leads to a texture draws nothing; the
    // type test has to precede the cast.
    Object* object = Object::IDToPointer(cursor.GetInstanceID());
    Texture* texture = object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
    // The leading :: selects the free function; without it the name would resolve to this method.
    if (texture != nullptr)
        ::DrawGUITexture(rect, texture, color, nullptr);
}
