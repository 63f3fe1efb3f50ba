// The feature level of a GL device, shared by the legacy desktop GL device and
// the GL core / ES device: ES levels 1 to 4, the legacy level 5, core levels 6
// to 13.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

enum GfxDeviceLevelGL : int32_t
{
    kGfxLevelNone = 0,
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelLegacy = 5,
    kGfxLevelCore32 = 6,
    kGfxLevelCore33 = 7,
    kGfxLevelCore40 = 8,
    kGfxLevelCore41 = 9,
    kGfxLevelCore42 = 10,
    kGfxLevelCore43 = 11,
    kGfxLevelCore44 = 12,
    kGfxLevelCore45 = 13,

    kGfxLevelFirstES = kGfxLevelES2,
    kGfxLevelLastES = kGfxLevelES31AEP,
    kGfxLevelFirstCore = kGfxLevelCore32,
    kGfxLevelLastCore = kGfxLevelCore45,
    kGfxLevelCount = 14
};

inline bool IsGfxLevelES(GfxDeviceLevelGL level) { return level >= kGfxLevelFirstES && level <= kGfxLevelLastES; }
inline bool IsGfxLevelCore(GfxDeviceLevelGL level) { return level >= kGfxLevelFirstCore && level <= kGfxLevelLastCore; }

// The context profile a level is made with: 0x1000 (legacy) for level 5,
// 0x3200 (3.2 core or later) for the core levels, 0 for none and the ES levels.
int32_t TranslateProfile(GfxDeviceLevelGL level);
// The renderer a level creates: 8 for ES 2, 11 for the other ES levels, 0 for
// the legacy level, 17 for the core levels; -1 for none.
int GetGfxRendererForLevel(GfxDeviceLevelGL level);
