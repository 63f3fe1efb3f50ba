// GPU passes over cube render textures for reflection probes: mixing two cube
// maps into a third, mip by mip and face by face, and turning a rendered cube
// map into a chain of increasingly blurred mip levels by ping-ponging between
// two cube render textures. The convolution can run for some faces and mip
// levels at a time so that one chain is spread over several frames. Each draws
// one full-screen quad per face and mip with its hidden shader ("Hidden/
// CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"), looked up in the shader
// name map, else among the built-in resources. Main thread.
#pragma once

#include <cstdint>

class GfxDevice;
class RenderTexture;
class Texture;

// Draws mix(A, B, t) (t clamped to [0, 1]) into every face and mip of dest;
// false when a texture or the blend shader is missing.
bool CubemapGPUBlend(Texture* a, Texture* b, float t, RenderTexture* dest);

// Blurs mip i of P (odd levels in S, even in P) for the faces of the mask and
// the levels first..last; with finish, once the 1x1 level is reached, S gets
// the whole blurred chain and P the chain resampled for glossy lookups.
// -1 when a texture or shader is missing; 1 when the call completed the chain
// for face 5, else 0.
int CubemapGPUConvolution(RenderTexture* p, RenderTexture* s, bool skipCopy, int faceMask, uint32_t firstMip, uint32_t lastMip, bool finish);
