// What the recording test plug-in saw of the engine, read by the tests through
// RecordingPluginGetLog after they looked the symbol up in the loaded library.
#pragma once

struct RecordingPluginEvent
{
    int deviceType;
    int eventType;
    bool hadDevice;
};

struct RecordingPluginLog
{
    int loads;
    int unloads;
    bool loadedWithInterfaces;
    int deviceEventCount;
    RecordingPluginEvent deviceEvents[16];
    int renderEventCount;
    int renderEvents[16];
    int audioQueries;
};

typedef const RecordingPluginLog* (*RecordingPluginGetLogFunc)();
