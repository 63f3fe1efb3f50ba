// The ambient light of a sky material as a third-order spherical-harmonic
// probe: the sky is rendered into six 128 x 128 faces of a cube, one at a
// time, each read back and projected onto the nine basis functions per colour
// channel with solid-angle weights. The render settings bake it through their
// hook for the skybox ambient mode, once per colour space. Main thread only.
#pragma once

#include "Runtime/Core/Math/SphericalHarmonics.h"
#include "Runtime/Core/Math/Vector3.h"

class ImageReference;
namespace Vezod
{
    class Material;
}

namespace AmbientProbeBaker
{
    // 0 gamma, 1 linear: the space the probe is wanted in.
    enum ColorSpace : int
    {
        kGamma = 0,
        kLinear = 1
    };
    // The probe, zeroed first; false (and zero) without a material, render
    // textures, a valid device or a temporary target.
    bool BakeAmbientProbe(Vezod::Material* material, ColorSpace colorSpace, SphericalHarmonicsL2& out);
}

// The basis of each cube face (right b0, up b1, b2; the face looks along -b2)
// and the six-sided sky's pass drawn for each face.
extern const Vector3f kCubemapOrthoBases[6][3];
extern const int kSkyboxPassForFace[6];

// Adds one read-back face (ARGB float or ARGB 32 bit; rows bottom to top) to
// the probe: one sixth of the sphere, normalised by the face's own weights.
struct CalculateAmbientFaceProcessor
{
    SphericalHarmonicsL2& probe;
    int colorSpace;

    CalculateAmbientFaceProcessor(SphericalHarmonicsL2& out, int space) : probe(out), colorSpace(space) {}
    void operator()(ImageReference& image, int unused, const Vector3f& right, const Vector3f& up, const Vector3f& forward);
};
