/* What the graphics-events test plug-in saw through the engine's interface
 * table, read by the tests through GraphicsEventsPluginGetLog. Plain C: the
 * plug-in is a C library built against the public plug-in headers only. */
#ifndef VEZOD_TESTS_GRAPHICSEVENTSPLUGIN_H
#define VEZOD_TESTS_GRAPHICSEVENTSPLUGIN_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GraphicsEventsPluginLog
{
    int loads;
    /* Whether IVezodGraphics was found by its GUID, and whether a GUID with the
     * same high half and another low half found anything. */
    int foundGraphics;
    int foundWithWrongLowHalf;
    int rendererAtLoad;
    int eventCount;
    /* Each device event and the renderer GetRenderer answered during it. */
    int events[32];
    int renderers[32];
} GraphicsEventsPluginLog;

typedef const GraphicsEventsPluginLog* (*GraphicsEventsPluginGetLogFunc)(void);
/* Unregisters the plug-in's device-event callback (also done at unload). */
typedef void (*GraphicsEventsPluginStopListeningFunc)(void);

#ifdef __cplusplus
}
#endif

#endif
