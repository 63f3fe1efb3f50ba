/*
 * Draws the software cursor through the installed host and holds the slots for that host and for
 * the cursor source. Each RenderSoftwareCursor call asks the host for texture, visibility,
 * position and hotspot, so nothing is cached between frames. The source slot is only kept here;
 * the drawing itself does not read it.
 */
#include "Runtime/Objects/CursorRendering.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(ISoftwareCursorHost, s_SoftwareCursorHost, GetSoftwareCursorHost, SetSoftwareCursorHost);

VEZOD_INTERFACE_SLOT(ISoftwareCursorSource, s_SoftwareCursorSource, GetSoftwareCursorSource, SetSoftwareCursorSource);

namespace Cursors
{
Rectf CalculateSoftwareCursorRect(Vector2f mousePosition, Vector2f hotspot, int textureWidth, int textureHeight)
{
    // The casts truncate toward zero, also for positions left of or above the screen.
    float x = static_cast<float>(static_cast<int>(mousePosition.x - hotspot.x));
    float y = static_cast<float>(static_cast<int>(mousePosition.y + hotspot.y));
    // With the mouse at (50.9, 100.7), hotspot (4, 8) and a 32 by 32 texture, the result is x 46,
    // y 108, width 32, height -32.
    return Rectf(x, y, static_cast<float>(textureWidth), -static_cast<float>(textureHeight));
}

namespace
{
// Restores the device's matrices however the drawing ends.
class SavedMVPMatrices
{
public:
    explicit SavedMVPMatrices(ISoftwareCursorHost& host) : m_Host(host) { m_Host.SaveMVPMatrices(); }
    ~SavedMVPMatrices() { m_Host.RestoreMVPMatrices(); }
    SavedMVPMatrices(const SavedMVPMatrices&) = delete;
    SavedMVPMatrices& operator=(const SavedMVPMatrices&) = delete;

private:
    ISoftwareCursorHost& m_Host;
};
}  // namespace

void RenderSoftwareCursor()
{
    ISoftwareCursorHost* host = GetSoftwareCursorHost();
    if (host == nullptr)
        return;
    ISoftwareCursorTexture* texture = host->GetSoftwareCursor();
    if (texture == nullptr || !host->GetShowCursor())
        return;

    // Must precede SetupPixelCorrectCoordinates, which changes the matrices being saved.
    SavedMVPMatrices saved(*host);
    host->SetupPixelCorrectCoordinates();
    Rectf rect = CalculateSoftwareCursorRect(host->GetMousePosition(), host->GetCursorHotspot(),
                                             texture->GetGLWidth(), texture->GetGLHeight());
    host->DrawGUITexture(rect, *texture, kSoftwareCursorColor);
}
}  // namespace Cursors
