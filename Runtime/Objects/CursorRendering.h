// Drawing of the software cursor: the cursor manager's cursor texture drawn by
// the player itself, as a screen-space rectangle at the mouse position, after
// the cameras have rendered.
//
// The cursor manager, the screen manager, the input manager, the graphics device
// and GUI texture drawing all live in subsystems above the object model, so the
// drawing reaches them through ISoftwareCursorHost. The immediate-mode GUI
// installs the host (it owns GUI texture drawing) and the platform layer the
// cursor source; until both are there nothing is drawn.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

// The few things the drawing asks of the cursor texture.
class ISoftwareCursorTexture
{
public:
    virtual ~ISoftwareCursorTexture() {}
    // Size of the texture as the device holds it, in pixels.
    virtual int GetGLWidth() const = 0;
    virtual int GetGLHeight() const = 0;
    // The texture object's instance ID, by which the host finds what to draw;
    // 0 for none.
    virtual int GetInstanceID() const { return 0; }
};

class ISoftwareCursorHost
{
public:
    virtual ~ISoftwareCursorHost() {}

    // The cursor manager's software cursor (loaded when needed), or null.
    virtual ISoftwareCursorTexture* GetSoftwareCursor() = 0;
    // The cursor manager's hotspot in pixels.
    virtual Vector2f GetCursorHotspot() = 0;
    virtual bool GetShowCursor() = 0;
    // The input manager's current mouse position in pixels.
    virtual Vector2f GetMousePosition() = 0;

    // The device's model, view and projection matrices are saved before the
    // drawing changes them and restored after it.
    virtual void SaveMVPMatrices() = 0;
    virtual void RestoreMVPMatrices() = 0;
    virtual void SetupPixelCorrectCoordinates() = 0;
    // GUI texture drawing without a material.
    virtual void DrawGUITexture(const Rectf& rect, ISoftwareCursorTexture& texture, ColorRGBA32 color) = 0;
};

ISoftwareCursorHost* GetSoftwareCursorHost();
// Null uninstalls.
void SetSoftwareCursorHost(ISoftwareCursorHost* host);

// Where a host finds the software cursor: the platform's cursor manager sets it
// and clears it at its clean-up; without it there is no software cursor.
class ISoftwareCursorSource
{
public:
    virtual ~ISoftwareCursorSource() {}
    // The cursor texture in use, or null for none.
    virtual ISoftwareCursorTexture* GetSoftwareCursor() = 0;
    virtual Vector2f GetCursorHotspot() = 0;
};
ISoftwareCursorSource* GetSoftwareCursorSource();
void SetSoftwareCursorSource(ISoftwareCursorSource* source);

namespace Cursors
{
// The neutral tint of GUI texture drawing: 128 in every channel.
constexpr ColorRGBA32 kSoftwareCursorColor(0x80, 0x80, 0x80, 0x80);

// The rectangle the cursor texture is drawn into. It extends downward from the
// mouse position on screen, hence the negative height; the origin is truncated
// toward zero so the texture lands on whole pixels.
Rectf CalculateSoftwareCursorRect(Vector2f mousePosition, Vector2f hotspot, int textureWidth, int textureHeight);

// Once per rendered frame: draws the software cursor when there is one and the
// cursor is shown.
void RenderSoftwareCursor();
}  // namespace Cursors
