// A colour space for tests: the one the test sets, on a device that reads and
// writes sRGB (so the setting is what the colour-space query answers).
#pragma once

#include "Runtime/Core/Math/Color.h"

struct FixedColorSpace : ColorSpaceSource
{
    int space = kGammaColorSpace;
    int GetDesiredColorSpace() const override { return space; }
    bool DeviceHasSRGBReadWrite() const override { return true; }
};
