// The 27 reverb presets the reverb filter and the reverb zone share, in the
// sound layer's 80-byte property record. Numbers 27 and above (and, here, any
// negative number) stand for the component's own user properties.
#pragma once

#include "External/FMOD/fmod.hpp"

const int kReverbPresetCount = 27;
const int kUserReverbPreset = 27;

// The row of a preset number, or null for the user properties: numbers outside
// 0 to 26 read no row.
const FMOD_REVERB_PROPERTIES* ReverbPresetRow(int preset);
