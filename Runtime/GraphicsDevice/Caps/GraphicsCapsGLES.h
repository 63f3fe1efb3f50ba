// The GL core / ES device's part of the capability record. Only the members that
// readers outside that device use are here; the device's capability detection
// adds its own between the feature level (first) and the version numbers (last).
#pragma once

#include <cstdint>

struct GraphicsCapsGLES
{
    static constexpr int kMaxProgramTags = 10;

    int32_t featureLevel = 0;   // the device's GL level (GfxDeviceLevelGL)
    // A core-profile context that offers GL_ARB_ES2_compatibility,
    // GL_ARB_ES3_compatibility or GL_ARB_ES3_1_compatibility; clear on the legacy
    // device. They decide which "!!GLES" program texts a core device can run.
    bool hasES2Compatibility = false;
    bool hasES3Compatibility = false;
    bool hasES31Compatibility = false;
    // GLSL program tags the device accepts, in preference order.
    const char* programTags[kMaxProgramTags] = {};
    int32_t programTagCount = 0;
    bool hasHalfFloatLinearFilter = false;
    bool hasFloatLinearFilter = false;
    // API version the driver reports; 0 and 0 when unknown.
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
};
