// A two-bone arm for the skinning tests, benchmarks and the skin demo: a square
// tube along +y from 0 to 2 whose lower half follows the shoulder bone and
// upper half the elbow bone (at y = 1), blended across the joint, with one
// blend-shape channel "Bulge" that swells the upper arm. The game objects are
// the arm (holding the skinned mesh renderer), its shoulder and, below it, the
// elbow; posing turns both about z.
//
// The reference skinning recomputes what a frame must give from the bones'
// Transforms with the scalar reference kernels, independently of the
// renderer's own preparation.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"

class Mesh;
class SkinnedMeshRenderer;
class Transform;
namespace Vezod { class GameObject; }

namespace skinnedarm
{
    struct ArmShape
    {
        int rings = 9;          // rings of vertices along the arm, at least 2
        int sides = 4;          // vertices per ring, at least 3
        bool normals = true;
        bool tangents = true;
        bool blendShape = true;
        int bonesPerVertex = 4; // influences stored per vertex (1, 2 or 4 used)
    };

    // A mesh made from code and awakened; the caller destroys it.
    Mesh* MakeArmMesh(const ArmShape& shape);

    struct Arm
    {
        Vezod::GameObject* gameObject = nullptr;
        Transform* root = nullptr;
        Transform* shoulder = nullptr;
        Transform* elbow = nullptr;
        SkinnedMeshRenderer* renderer = nullptr;
    };
    // The arm's game objects around the mesh, bones listed; the renderer is
    // visible (as a camera would have seen it) and in the active list.
    Arm MakeArm(Mesh* mesh, const char* name = "Arm");
    // Destroys the arm's game objects (not the mesh).
    void DestroyArm(Arm& arm);
    // The pose of frame f of n: the shoulder and the elbow turn about z.
    void Pose(Arm& arm, int frame, int frameCount);

    // The skinned first stream a frame must give for the renderer's current
    // bones, weights and quality.
    std::vector<uint8_t> ReferenceSkinnedStream(SkinnedMeshRenderer& renderer);
    // The largest difference of two skinned streams as floats (the mesh's first
    // stream layout: every 4-byte word compared).
    float MaxDifference(const std::vector<uint8_t>& a, const uint8_t* b, size_t bytes);
    // The largest difference of a GPU-skinned stream from a CPU-skinned one
    // (40-byte vertices of position, normal and tangent). The GPU program
    // normalises normals and tangents, which the CPU kernels leave as the
    // blend makes them (shorter than 1 where bones blend): positions and
    // tangent signs compare as they are, normals and tangents as directions.
    float MaxDirectionDifference(const std::vector<uint8_t>& cpu, const std::vector<uint8_t>& gpu);
}
