// Renders one reflection probe's surroundings through the manager's hidden
// probe camera into a render texture and convolves it into blurred mip
// levels. The manager pools renderers by the settings they were made for and
// lends one to a probe for the duration of a render. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Misc/Hash128.h"

class ReflectionProbe;
class RenderTexture;

class ProbeRenderer
{
public:
    ProbeRenderer() : m_Free(true), m_RenderTarget(nullptr), m_Scratch(nullptr) {}
    // Lent at once.
    ProbeRenderer(RenderTexture* target, RenderTexture* scratch) : m_Free(false), m_RenderTarget(target), m_Scratch(scratch) {}

    // A quad probe renders its one view; a cube probe, or none (the sky
    // alone), the faces of the mask.
    void Render(ReflectionProbe* probe, int faceMask, bool useOcclusionCulling);
    void RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
    void RenderQuad(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling);
    // The convolution steps; nothing without mip maps.
    void Convolve(bool skipCopy, int faceMask, unsigned firstMip, unsigned lastMip, bool finish);
    void Convolve();

    // The probe's capture background, quantised to 8 bits per channel, alpha 1.
    static ColorRGBAf QuantiseBackground(const ColorRGBAf& color);

    Hash128 m_Key;
    bool m_Free;
    RenderTexture* m_RenderTarget;
    RenderTexture* m_Scratch;
};
