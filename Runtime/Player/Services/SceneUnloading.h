// Removing the whole game scene before a scene replaces it.
#pragma once

// Forgets the loaded scenes, destroys their game objects (whole hierarchies
// from their roots) and the level managers, runs the world-destroyed
// callbacks and prints "UnloadTime: %f ms". Main thread.
void UnloadGameScene();
