// The occlusion module: IUmbra over our occlusion kit (External/Occlusion).
// It registers itself with the module manager; without it GetIUmbra is null
// and cameras cull without occlusion data.
#pragma once

#include <cstdint>

namespace Umbra { class Tome; }

void RegisterModule_Umbra();
void InitializeUmbraModule();
void CleanupUmbraModule();
// The stored form of a loaded tome (GetTomeSize bytes), for writing it back.
const uint8_t* GetUmbraTomeBytes(const Umbra::Tome* tome);
