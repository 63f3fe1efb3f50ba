// Removing loaded content: the whole game scene before a scene replaces it, and
// every object loaded from one serialized file.
#pragma once

#include <string>

// Forgets the loaded scenes, destroys their game objects (whole hierarchies
// from their roots) and the level managers, runs the world-destroyed
// callbacks and prints "UnloadTime: %f ms". Main thread.
void UnloadGameScene();

// Deletes every object loaded from the file, in ascending instance-ID order
// and under the object-creation lock (the loading thread may not create
// objects of the file meanwhile), then drops the file's object bindings.
void DestroyAllAtPath(const std::string& path);
