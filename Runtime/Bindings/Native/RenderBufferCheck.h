// Which render surfaces a script's RenderBuffer may reach. The managed
// structure carries a raw surface pointer that any script can fill in, so a
// binding reads or writes a surface only when it is one the engine still owns:
// a surface (colour, resolved colour or depth) of the live render texture the
// buffer names, or, for instance ID 0, one of the device's back-buffer surfaces.
#pragma once

struct RenderSurfaceBase;

namespace Bindings
{
// The surface, or null when the pointer is not a live surface of that target.
RenderSurfaceBase* FindLiveRenderSurface(int renderTextureInstanceID, void* surface);
}  // namespace Bindings
