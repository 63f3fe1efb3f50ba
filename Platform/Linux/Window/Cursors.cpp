#include "Platform/Linux/Window/Cursors.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Textures/Image/ImageReference.h"

VEZOD_INTERFACE_SLOT(ICursorTextureHost, s_CursorTextureHost, GetCursorTextureHost, SetCursorTextureHost);

namespace
{
// Hot spots this close count as the same cursor.
constexpr float kHotSpotTolerance = 1e-6f;
// The placeholder a software cursor shows meanwhile: small and fully
// transparent, so only the engine's drawing is seen.
constexpr int kPlaceholderSize = 4;

std::unique_ptr<CursorManager> s_CursorManager;

CursorManager& Manager()
{
    if (!s_CursorManager)
        s_CursorManager.reset(new CursorManager());
    return *s_CursorManager;
}

bool SameHotSpot(const Vector2f& a, const Vector2f& b)
{
    return std::fabs(a.x - b.x) <= kHotSpotTolerance && std::fabs(a.y - b.y) <= kHotSpotTolerance;
}

void FreeCursor(SDL_Cursor* cursor)
{
    // SDL frees every cursor itself when video closes; after that the pointer
    // is gone already.
    if (cursor != nullptr && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_FreeCursor(cursor);
}

void Show(SDL_Cursor* cursor)
{
    if (cursor != nullptr && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_SetCursor(cursor);
}

// Top-left origin in, rows top first out.
SDL_Cursor* CursorFromPixels(const uint8_t* bottomFirst, int width, int height, const Vector2f& hotSpot)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) || width <= 0 || height <= 0)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr)
        return nullptr;
    const int rowBytes = width * 4;
    for (int row = 0; row < height; ++row)
        memcpy(static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(row) * surface->pitch,
               bottomFirst + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
    // SDL refuses a hot spot outside the image; one at or past an edge sits on it.
    const int x = std::isfinite(hotSpot.x) ? std::max(0, std::min(width - 1, static_cast<int>(hotSpot.x))) : 0;
    const int y = std::isfinite(hotSpot.y) ? std::max(0, std::min(height - 1, static_cast<int>(hotSpot.y))) : 0;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, x, y);
    SDL_FreeSurface(surface);
    return cursor;
}

SDL_Cursor* CreatePlaceholderCursor()
{
    const std::vector<uint8_t> clear(kPlaceholderSize * kPlaceholderSize * 4, 0);
    return CursorFromPixels(clear.data(), kPlaceholderSize, kPlaceholderSize, Vector2f(0.0f, 0.0f));
}

CursorTexture* FindTexture(int instanceID)
{
    ICursorTextureHost* host = GetCursorTextureHost();
    if (instanceID == 0 || host == nullptr)
        return nullptr;
    return host->FindTexture(instanceID);
}

// A software entry is reused while its texture can still be found; a hardware
// entry only while it is one (a software entry's placeholder is no cursor of
// the texture).
bool IsReusable(const VezodCursor& entry, const Vector2f& hotSpot, CursorMode mode)
{
    if (!SameHotSpot(entry.hotSpot, hotSpot))
        return false;
    if (mode == kCursorModeForceSoftware)
        return entry.softwareTexture != 0 && FindTexture(entry.softwareTexture) != nullptr;
    return entry.hardwareCursor != nullptr && entry.softwareTexture == 0;
}

VezodCursor MakeCursor(const CursorTexture& texture, const Vector2f& hotSpot, CursorMode mode)
{
    VezodCursor cursor;
    if (mode == kCursorModeForceSoftware)
    {
        cursor.hardwareCursor = CreatePlaceholderCursor();
        cursor.softwareTexture = texture.GetInstanceID();
    }
    else
        cursor.hardwareCursor = Cursors::CreateHardwareCursor(texture, hotSpot);
    cursor.hotSpot = hotSpot;
    return cursor;
}

class SettingsCursorHost : public IDefaultCursorHost
{
public:
    void InitializeCursors(Object* texture, const Vector2f& hotSpot) override
    {
        Cursors::InitializeCursors(CursorTextureOfObject(texture), hotSpot);
    }
};
SettingsCursorHost s_SettingsCursorHost;
}  // namespace

CursorTexture* CursorTextureOfObject(Object* object)
{
    return object != nullptr && s_CursorTextureHost != nullptr ? s_CursorTextureHost->TextureOfObject(object) : nullptr;
}

namespace Cursors
{
SDL_Cursor* CreateHardwareCursor(const CursorTexture& texture, const Vector2f& hotSpot)
{
    const int width = texture.GetGLWidth();
    const int height = texture.GetGLHeight();
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return nullptr;
    // Pixels that cannot be read leave the cursor as the buffer was (clear).
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    texture.ExtractImage(image, 0);
    return CursorFromPixels(pixels.data(), width, height, hotSpot);
}

void InitializeCursors(CursorTexture* texture, const Vector2f& hotSpot)
{
    CursorManager& manager = Manager();
    SDL_Cursor* previous = manager.ownsDefaultCursor ? manager.defaultCursor.hardwareCursor : nullptr;
    if (texture != nullptr)
    {
        manager.defaultCursor.hardwareCursor = CreateHardwareCursor(*texture, hotSpot);
        manager.ownsDefaultCursor = manager.defaultCursor.hardwareCursor != nullptr;
        manager.defaultCursor.hotSpot = hotSpot;
    }
    else
    {
        manager.defaultCursor.hardwareCursor = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetDefaultCursor() : nullptr;
        manager.ownsDefaultCursor = false;
    }
    manager.defaultCursor.softwareTexture = 0;
    manager.currentCursor = manager.defaultCursor;
    Show(manager.currentCursor.hardwareCursor);
    FreeCursor(previous);
}

void SetCursor(CursorTexture* texture, const Vector2f& hotSpot, CursorMode mode)
{
    CursorManager& manager = Manager();
    if (texture == nullptr)
    {
        manager.currentCursor = manager.defaultCursor;
        Show(manager.currentCursor.hardwareCursor);
        return;
    }
    const TextureID key = texture->GetTextureID();
    auto found = manager.cache.find(key);
    SDL_Cursor* replaced = nullptr;
    if (found != manager.cache.end() && !IsReusable(found->second, hotSpot, mode))
    {
        replaced = found->second.hardwareCursor;
        manager.cache.erase(found);
        found = manager.cache.end();
    }
    if (found == manager.cache.end())
        found = manager.cache.emplace(key, MakeCursor(*texture, hotSpot, mode)).first;
    Show(found->second.hardwareCursor);
    manager.currentCursor = found->second;
    // Freed once the new one is shown.
    FreeCursor(replaced);
}

void ResetCursor()
{
    // Every frame: only a cursor something else replaced is shown again (each
    // showing is a request to the window system).
    SDL_Cursor* cursor = Manager().currentCursor.hardwareCursor;
    if (cursor != nullptr && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCursor() != cursor)
        SDL_SetCursor(cursor);
}

CursorTexture* GetSoftwareCursor()
{
    return s_CursorManager ? FindTexture(s_CursorManager->currentCursor.softwareTexture) : nullptr;
}

Vector2f GetCursorHotspot()
{
    return Manager().currentCursor.hotSpot;
}

SDL_Cursor* GetHardwareCursor()
{
    return Manager().currentCursor.hardwareCursor;
}

const CursorManager& GetCursorManager()
{
    return Manager();
}

void CleanupCursors()
{
    if (!s_CursorManager)
        return;
    // The window system goes back to its own arrow before ours are freed.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDefaultCursor() != nullptr)
        SDL_SetCursor(SDL_GetDefaultCursor());
    for (auto& entry : s_CursorManager->cache)
        FreeCursor(entry.second.hardwareCursor);
    if (s_CursorManager->ownsDefaultCursor)
        FreeCursor(s_CursorManager->defaultCursor.hardwareCursor);
    s_CursorManager.reset();
}

namespace
{
// The cursor manager's software cursor, for the GUI's drawing of it.
class CursorManagerSoftwareCursor : public ISoftwareCursorSource
{
public:
    ISoftwareCursorTexture* GetSoftwareCursor() override { return Cursors::GetSoftwareCursor(); }
    Vector2f GetCursorHotspot() override { return Cursors::GetCursorHotspot(); }
};
CursorManagerSoftwareCursor s_SoftwareCursorSource;
}  // namespace

void InstallCursorHooks()
{
    SetDefaultCursorHost(&s_SettingsCursorHost);
    SetSoftwareCursorSource(&s_SoftwareCursorSource);
}

void UninstallCursorHooks()
{
    if (GetDefaultCursorHost() == &s_SettingsCursorHost)
        SetDefaultCursorHost(nullptr);
    if (GetSoftwareCursorSource() == &s_SoftwareCursorSource)
        SetSoftwareCursorSource(nullptr);
}
}  // namespace Cursors
