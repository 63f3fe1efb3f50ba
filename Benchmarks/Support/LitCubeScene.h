// The lit-cube scene the frame benchmarks draw: the engine on the GL core
// device off screen, the demo's lit shader with two tinted materials (as the
// demo's cubes have) over a white texture, and a unit-half cube mesh.
#pragma once

#include <string>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

class Object;
namespace Vezod { class Material; }

// Classes, message tables, the screen in batch mode and the GL core device
// with its render buffers, light manager and default shaders. False when no
// device could be made.
bool StartOffscreenCoreDevice();

struct LitCubes
{
    std::string shaderText;  // the lit shader's text, for anchors that compile it themselves
    Vezod::Material* materials[2] = {nullptr, nullptr};
    ColorRGBAf tints[2] = {ColorRGBAf(0.8f, 0.6f, 0.4f, 1), ColorRGBAf(0.3f, 0.7f, 0.9f, 1)};
    Object* mesh = nullptr;
};

// The shader from shaderFolder, the materials and the mesh; false when the
// shader is not supported or the mesh cannot be made.
bool MakeLitCubes(const std::string& shaderFolder, LitCubes& cubes);
// A cube at the position with material 0 or 1.
void AddLitCube(const LitCubes& cubes, const Vector3f& position, int which);
