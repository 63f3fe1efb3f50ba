// Mesh assets for data folders: generated shapes made as the player's own
// Mesh class, so the builder's writer stores them through its Transfer.
//
//   "plane": a floor of side SIZE (default 10) in the y = 0 plane, centred on
//            the origin and facing +y, in 10 x 10 cells (121 vertices);
//   "cube":  a cube of side SIZE (default 1) centred on the origin, four
//            vertices of its own per face (24 vertices).
// and, for the built-in resources, the primitives' other shapes: "quad" (a
// unit square facing -z), "sphere" (diameter 1, 24 segments by 16 rings),
// "capsule" and "cylinder" (2 high and 1 wide about the y axis, the cylinder
// with its two caps).
//
// All have positions, normals, tangents (w the binormal's sign) and one UV set
// running from 0 to 1 over each face (around and up a round shape), one submesh of triangles whose winding
// agrees with their normals, and computed bounds. They stay readable by scripts.
#pragma once

#include <string>

class Object;

struct MeshSpec
{
    std::string name;
    // "plane" or "cube"; the built-in "quad", "sphere", "capsule", "cylinder"
    // and light volumes "icosahedron", "icosphere", "pyramid"
    std::string shape;
    float size = 0.0f;   // 0: the shape's default
};

// "NAME:SHAPE[:SIZE]"; false with a reason.
bool ParseMeshSpec(const std::string& text, MeshSpec& spec, std::string& error);
// A new Mesh (kMemBaseObject) with the given instance ID (a new one for 0, as
// for an object only written; a file's own ID for one its objects refer to),
// or null with a reason.
Object* MakeShapeMesh(const MeshSpec& spec, std::string& error, int instanceID = 0);
