// How a texture is sampled (filter, anisotropy, mip bias, wrap) and the
// process-wide anisotropy limits every texture's effective level is clamped to.
#pragma once

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"

class GfxDevice;

struct TextureSettings
{
    int m_FilterMode = kTexFilterBilinear;   // 0 nearest, 1 bilinear, 2 trilinear
    int m_Aniso = 1;
    float m_MipBias = 0.0f;
    int m_WrapMode = kTexWrapRepeat;         // 0 repeat, 1 clamp

    void Reset();
    // Filter mode clamped to 0..2, wrap mode to 0..1: both come from files.
    void CheckConsistency();
    // 1 when the level is 0 or the filter is nearest; else the level within
    // the process-wide limits.
    int GetAniso() const;

    // The limits in effect. A minimum below 1 or a maximum above 16 is logged
    // as an error and kept all the same (callers pass what the quality level
    // and the scripts ask for).
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);

    // SetTextureParams on the main-thread device (nothing without one), or on
    // the given device. The last flag is kept for the callers' sake and has no
    // effect.
    void Apply(TextureID texture, TextureDimension dimension, bool hasMipMap, TextureColorSpace colorSpace, bool unused) const;
    void Apply(GfxDevice& device, TextureID texture, TextureDimension dimension, bool hasMipMap, TextureColorSpace colorSpace, bool unused) const;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
