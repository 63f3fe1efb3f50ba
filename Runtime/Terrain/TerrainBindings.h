// The terrain module's internal calls, registered by the module in this
// order: the terrain and tree calls, then the terrain data calls.
//
// The script bindings of terrains, terrain data and trees are not in this
// player yet: both register nothing, and scripts reach terrains only through
// the messages the components send.
#pragma once

void ExportTerrainsBindings();
void ExportTerrainDataBindings();
