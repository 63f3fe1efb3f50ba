// Lights and render settings for data folders, made as the player's own Light
// and RenderSettings classes so the builder's writer stores them through their
// Transfer.
//
//   light:  "TYPE[:KEY=VALUE]..." with TYPE spot, directional, point or area and
//           the keys color=R,G,B[,A], intensity, range, spot-angle, cookie-size,
//           shadows (the shadow type), shadow-resolution (-1 to 3),
//           shadow-strength, culling-mask, render-mode (0-2),
//           lightmapping (1, 2 or 4), halo (0 or 1); unnamed keys keep the
//           values of a new light.
//   fog:    MODE R,G,B DENSITY [START END], MODE linear, exp or exp2 (fog on).
//   ambient: MODE INTENSITY SKY [EQUATOR GROUND], MODE skybox, trilight, flat
//           or custom, each colour R,G,B; the equator and ground colours only
//           with trilight.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"

struct LightSpec
{
    LightType type = kLightPoint;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    int shadows = 0;
    // -1: the quality level's shadow resolution.
    int shadowResolution = -1;
    float shadowStrength = 1.0f;
    uint32_t cullingMask = ~0u;
    int renderMode = kLightRenderModeAuto;
    int lightmapping = Light::kLightmappingRealtimeOnly;
    bool drawHalo = false;
};

// What a scene's render settings differ in from new ones.
struct RenderSettingsSpec
{
    bool fog = false;
    RenderSettings::FogMode fogMode = RenderSettings::kFogExp2;
    ColorRGBAf fogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    float fogDensity = 0.01f;
    float fogStart = 0.0f;
    float fogEnd = 300.0f;
    bool ambient = false;
    RenderSettings::AmbientMode ambientMode = RenderSettings::kAmbientSkybox;
    float ambientIntensity = 1.0f;
    ColorRGBAf ambientSky, ambientEquator, ambientGround;
};

// False with a reason; the output is only changed on success.
bool ParseLightSpec(const std::string& text, LightSpec& spec, std::string& error);
bool ParseFogSpec(const std::string& text, RenderSettingsSpec& spec, std::string& error);
bool ParseAmbientSpec(const std::string& text, RenderSettingsSpec& spec, std::string& error);

// A new Light (kMemBaseObject) with the given instance ID (0: a new one), reset
// and given the described values; not on a game object yet.
Light* MakeLight(const LightSpec& spec, int instanceID = 0);
// New render settings likewise: reset, then the described fog and ambient.
RenderSettings* MakeRenderSettings(const RenderSettingsSpec& spec, int instanceID = 0);
