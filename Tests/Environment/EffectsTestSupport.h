// What the halo, flare and projector tests share: the two hidden effect
// shaders parsed from their built-in files into the shader name map, solid
// textures, a camera that renders into a target of its own, and frames read
// back and written to PNG files for a person to look at.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Tests/Environment/EnvironmentTestSupport.h"

class Texture2D;

class EffectsGLTest : public EnvironmentGLTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    Texture2D& MakeSolidTexture(const ColorRGBA32& color);
    // A camera at the position looking along +Z with a 60 degree view, clearing
    // to black, rendering into a new target of that size.
    Camera& MakeTargetCamera(const Vector3f& position, int size, RenderTexture*& target);
    // One frame, read back; also written to "<name>.png" in the test output folder.
    std::vector<envtest::Pixel> RenderAndRead(RenderTexture& target, const std::string& name);
    // Publishes the halo falloff as the render settings do.
    static void SetHaloFalloff(Texture2D& texture);
};
