// The registry's containers, made and freed by BaseObjectManager.
#pragma once

void CreateClassRegistryContainers();
void DestroyClassRegistryContainers();
