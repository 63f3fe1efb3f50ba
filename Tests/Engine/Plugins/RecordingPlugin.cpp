// A native plug-in built for the tests: it records every entry point the
// engine calls, and says so on the console (the player's log) for the tests
// that run the player itself. Built twice, as two libraries with their own records.
#include "Tests/Engine/Plugins/RecordingPlugin.h"

#include <cstdio>

namespace
{
RecordingPluginLog s_Log;
void* s_Definitions[2] = {&s_Log, &s_Log};
}

extern "C" __attribute__((visibility("default"))) void VezodPluginLoad(void* interfaces)
{
    ++s_Log.loads;
    s_Log.loadedWithInterfaces = interfaces != nullptr;
    printf("RecordingPlugin: loaded\n");
    fflush(stdout);
}

extern "C" __attribute__((visibility("default"))) void VezodPluginUnload()
{
    ++s_Log.unloads;
}

extern "C" __attribute__((visibility("default"))) void VezodSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    if (s_Log.deviceEventCount < 16)
        s_Log.deviceEvents[s_Log.deviceEventCount] = {deviceType, eventType, device != nullptr};
    ++s_Log.deviceEventCount;
    printf("RecordingPlugin: device %d event %d\n", deviceType, eventType);
    fflush(stdout);
}

extern "C" __attribute__((visibility("default"))) void VezodRenderEvent(int eventID)
{
    if (s_Log.renderEventCount < 16)
        s_Log.renderEvents[s_Log.renderEventCount] = eventID;
    ++s_Log.renderEventCount;
}

extern "C" __attribute__((visibility("default"))) int VezodGetAudioEffectDefinitions(void*** definitions)
{
    ++s_Log.audioQueries;
    *definitions = s_Definitions;
    return 2;
}

extern "C" __attribute__((visibility("default"))) const RecordingPluginLog* RecordingPluginGetLog()
{
    return &s_Log;
}
