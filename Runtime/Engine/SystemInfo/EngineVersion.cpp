/*
 * Returns the version texts, joined at compile time from two macros that must therefore be string
 * literals.
 */
#include "Runtime/Engine/SystemInfo/EngineVersion.h"

#ifndef VEZOD_ENGINE_RELEASE
#define VEZOD_ENGINE_RELEASE "0.0.0"
#endif
#ifndef VEZOD_SOURCE_REVISION
#define VEZOD_SOURCE_REVISION "000000000000"
#endif

const char* GetEngineVersionText()
{
    return VEZOD_ENGINE_RELEASE " (" VEZOD_SOURCE_REVISION ")";
}

const char* GetEngineReleaseText()
{
    return VEZOD_ENGINE_RELEASE;
}
