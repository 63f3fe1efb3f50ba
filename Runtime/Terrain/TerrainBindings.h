// The terrain module's internal calls, registered by the module in this
// order: the terrain and tree calls (the drawing half), then the terrain data
// calls. Both exporters are generated from their signature tables
// (Runtime/Bindings/Tables); the built natives are TerrainBindings.cpp and
// TerrainDataBindings.cpp, the others raise that they are not implemented.
#pragma once

void ExportTerrainsBindings();
void ExportTerrainDataBindings();
