// The scene's ambient lighting as the solver's emissive environment: a cube
// of 6 x n x n linear RGBA texels (faces +X, -X, +Y, -Y, +Z, -Z, rows packed),
// rendered from the skybox material or filled from the ambient colours.
#pragma once

#include "Runtime/Core/Math/Color.h"
// The basis vectors of each face (the rows of its view matrix) and the pass a
// six-pass skybox draws it with: kCubemapOrthoBases, kSkyboxPassForFace.
#include "Runtime/Environment/AmbientProbeBaker.h"

class ImageReference;

// The ambient colours of the render settings times the ambient intensity.
ColorRGBAf GetEnvironmentColorFromGui();
ColorRGBAf GetEnvironmentEquatorColorFromGui();
ColorRGBAf GetEnvironmentGroundColorFromGui();

// Converts one rendered face into the cube.
struct CalculateEnlightenEnvironmentFaceProcessor
{
    float* cube;
    int resolution;
    float intensity;
    // Images of ARGB bytes or ARGB floats of resolution x resolution; others
    // are ignored.
    void operator()(const ImageReference& image, int face) const;
};

// Fills the cube (6 x n x n x 4 floats) from the render settings; false when
// out is null or the skybox cannot be rendered.
bool GenerateEnvironmentData(int resolution, float* out);
