// Cameras for data folders, made as the player's own Camera class so the
// builder's writer stores them through its Transfer.
//
//   camera: "[KEY=VALUE[:KEY=VALUE]...]" with the keys clear (1 skybox,
//           2 solid colour, 3 depth only, 4 nothing), background=R,G,B[,A],
//           fov, near, far, depth, orthographic (0 or 1), size (the
//           orthographic size), culling-mask, path (the rendering path: -1
//           the player settings', 0 vertex-lit, 1 forward, 2 light pre-pass,
//           3 deferred), viewport=X,Y,W,H (the normalized viewport
//           rectangle) and enabled (0 or 1: a camera stored off draws
//           nothing until a script turns it on); unnamed keys keep the values
//           of a new camera. "-" alone is a new camera.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

class Camera;

struct CameraSpec
{
    int clearFlags = 1;
    ColorRGBAf background = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float depth = 0.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    uint32_t cullingMask = ~0u;
    int renderingPath = -1;
    Rectf viewport = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    bool enabled = true;
};

// False, with the reason in error, for a malformed or unknown setting.
bool ParseCameraSpec(const std::string& text, CameraSpec& spec, std::string& error);
// A camera with the described values, produced under that instance ID.
Camera* MakeCamera(const CameraSpec& spec, int instanceID);
