// What the terrain data's parts share for the objects they make and the
// messages they log.
#pragma once

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

// Objects made for the terrain's own use (derived maps, atlases, material
// copies) are hidden and never saved.
constexpr int kTerrainHideAndDontSave = 61;
constexpr int kTerrainWrapClamp = 1;

inline Rizuzev::FastPropertyName TerrainPropertyName(const char* name)
{
    return Rizuzev::FastPropertyName(Rizuzev::GetFastPropertyIndexByName(name));
}

// Logged with an empty file name, carrying the object they are about.
inline void TerrainLog(const std::string& message, LogMode mode, int instanceID)
{
    DebugStringToFile(message.c_str(), 0, "", 0, mode, instanceID);
}
