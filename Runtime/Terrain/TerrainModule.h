// The terrain module in two halves. The data half (the terrain data class and
// its calls) is what the physics' terrain collider needs; the drawing half
// (the terrain component, the terrain manager and their part in releasing and
// re-creating device resources) reads cameras and the render loop, and lives
// in a part of its own so that a binary of data alone links no cameras. When
// it is linked, the drawing half hands its four steps to the module before
// start-up, and the module runs them beside its own: classes after the
// terrain data's, internal calls before the terrain data's, initialise and
// cleanup after the data half's (which has none).
#pragma once

struct TerrainDrawingModule
{
    void (*registerClasses)();
    void (*registerICalls)();
    void (*initialize)();
    void (*cleanup)();
};

// Called from a static initialiser of the drawing half; the last call wins.
void SetTerrainDrawingModule(const TerrainDrawingModule& module);
