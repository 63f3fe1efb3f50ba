// The mouse cursor image: a texture given by the player settings (the default
// cursor) or by scripts becomes either a hardware cursor (an SDL colour cursor
// made from the texture's pixels) or a software cursor, which the engine draws
// itself at the mouse position after rendering while the window system shows a
// transparent placeholder. Hardware cursors are made once per texture and kept
// in a cache keyed by the texture's device ID; a cursor whose entry is
// replaced, and every cursor at clean-up, is freed. Main thread only. No SDL
// header here.
#pragma once

#include <map>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/CursorRendering.h"

class ImageReference;
class Object;
struct SDL_Cursor;

// What the cursors ask of a texture. The texture classes answer it (a plain
// interface, so the window shell needs none of their headers).
class CursorTexture : public ISoftwareCursorTexture
{
public:
    virtual int GetInstanceID() const = 0;
    // The device texture ID: the key of the cursor cache.
    virtual TextureID GetTextureID() const = 0;
    // Copies a mip level into the image, converting to its format (the cursors
    // pass RGBA 32-bit, rows bottom first, of the texture's GL size); false
    // when the pixels cannot be read.
    virtual bool ExtractImage(ImageReference& image, int mipLevel) const = 0;
};

// How the cursors find textures; set by the texture classes at start-up and
// cleared at clean-up. Null: no texture is found (software cursors answer null,
// the player settings' default cursor is the system arrow).
class ICursorTextureHost
{
public:
    virtual ~ICursorTextureHost() {}
    // The texture of that instance ID, loaded or loaded from its file; null
    // when there is none.
    virtual CursorTexture* FindTexture(int instanceID) = 0;
    // The texture an object is, or null when it is no texture.
    virtual CursorTexture* TextureOfObject(Object* object) = 0;
};
ICursorTextureHost* GetCursorTextureHost();
void SetCursorTextureHost(ICursorTextureHost* host);
// The texture an object is through the host; null without one.
CursorTexture* CursorTextureOfObject(Object* object);

enum CursorMode
{
    kCursorModeAuto = 0,           // a hardware cursor made from the texture
    kCursorModeForceSoftware = 1   // drawn by the engine
};

// One cursor description.
struct VezodCursor
{
    SDL_Cursor* hardwareCursor = nullptr;  // may be null
    int softwareTexture = 0;               // instance ID; 0 for a hardware cursor
    Vector2f hotSpot = Vector2f(0.0f, 0.0f);  // texture pixels from the top-left corner
};

struct CursorManager
{
    VezodCursor defaultCursor;
    VezodCursor currentCursor;
    std::map<TextureID, VezodCursor> cache;
    // The default cursor was made from a texture (SDL's arrow is not ours to free).
    bool ownsDefaultCursor = false;
};

namespace Cursors
{
// The player settings' default cursor: made from the texture, or SDL's arrow
// without one (the hot spot then stays as it was). It becomes the current
// cursor and is shown.
void InitializeCursors(CursorTexture* texture, const Vector2f& hotSpot);
// Null: back to the default cursor.
void SetCursor(CursorTexture* texture, const Vector2f& hotSpot, CursorMode mode);
// Shows the current cursor again (every frame).
void ResetCursor();
// The current cursor's texture when it is drawn in software, else null.
CursorTexture* GetSoftwareCursor();
Vector2f GetCursorHotspot();
SDL_Cursor* GetHardwareCursor();
// A new colour cursor (the caller's to free), or null when SDL cannot make one.
SDL_Cursor* CreateHardwareCursor(const CursorTexture& texture, const Vector2f& hotSpot);
// Frees the cache and the manager; the next call starts a fresh one.
void CleanupCursors();
// The manager as it stands (made on first use).
const CursorManager& GetCursorManager();

// The player's hooks: the settings' default cursor (a host the player settings
// call) and the software cursor's source (the per-frame reset and the clean-up
// at engine shutdown are steps of the windowed shell). Uninstall takes both
// away again; the shell does it at engine shutdown.
void InstallCursorHooks();
void UninstallCursorHooks();
}  // namespace Cursors
