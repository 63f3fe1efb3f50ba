// A scene's static meshes as Wavefront OBJ text, for the realtime-GI
// precompute: each "o" (or "g") starts a renderer, "v" lines give world-space
// positions and "f" lines faces (a face of n corners is the fan of its n - 2
// triangles, so a four-cornered face is one rectangle; "v", "v/vt", "v//vn"
// and "v/vt/vn" corners, negative indices counting back from the last
// vertex). Texture coordinates, normals, materials and comments are read
// past.
#pragma once

#include <string>
#include <vector>

#include "Tools/GIPrecompute/GIPrecompute.h"

// The renderers with faces, in the order of the text, each with its own
// vertices (those its faces use, in the order first used) and the cluster
// size; their instance hashes are the caller's to give. False with the line
// and a reason (path names the text in it).
bool ReadGIPrecomputeScene(const std::string& path, const std::string& text, float clusterSize, std::vector<GIPrecomputeRenderer>& renderers,
                           std::string& error);
