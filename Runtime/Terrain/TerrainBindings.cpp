#include "Runtime/Terrain/TerrainBindings.h"

void ExportTerrainsBindings() {}

void ExportTerrainDataBindings() {}
