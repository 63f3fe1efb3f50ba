/* A native plug-in written as a third party would write one: in C, against the
 * engine's public plug-in headers only. It looks the graphics interface up by
 * its GUID when it loads, and records every device event with the renderer the
 * interface reports at that moment. */
#include "Runtime/Engine/Plugins/Interfaces/IVezodGraphics.h"
#include "Tests/Engine/Plugins/GraphicsEventsPlugin.h"

static GraphicsEventsPluginLog s_Log;
static IVezodGraphics* s_Graphics;

static void OnGraphicsDeviceEvent(VezodGfxDeviceEventType eventType)
{
    if (s_Log.eventCount < 32)
    {
        s_Log.events[s_Log.eventCount] = (int)eventType;
        s_Log.renderers[s_Log.eventCount] = (int)s_Graphics->GetRenderer();
    }
    ++s_Log.eventCount;
}

VEZOD_PLUGIN_EXPORT void VezodPluginLoad(IVezodInterfaces* interfaces)
{
    VezodInterfaceGUID wrong = IVezodGraphicsGUID();
    ++s_Log.loads;
    if (interfaces == 0)
        return;
    s_Graphics = (IVezodGraphics*)interfaces->GetInterface(IVezodGraphicsGUID());
    wrong.low ^= 1;
    s_Log.foundWithWrongLowHalf = interfaces->GetInterface(wrong) != 0;
    s_Log.foundGraphics = s_Graphics != 0;
    if (s_Graphics == 0)
        return;
    s_Log.rendererAtLoad = (int)s_Graphics->GetRenderer();
    s_Graphics->RegisterDeviceEventCallback(&OnGraphicsDeviceEvent);
}

VEZOD_PLUGIN_EXPORT void GraphicsEventsPluginStopListening(void)
{
    if (s_Graphics != 0)
        s_Graphics->UnregisterDeviceEventCallback(&OnGraphicsDeviceEvent);
}

/* The engine must not call into a closed library: stop listening first. */
VEZOD_PLUGIN_EXPORT void VezodPluginUnload(void)
{
    GraphicsEventsPluginStopListening();
}

VEZOD_PLUGIN_EXPORT const GraphicsEventsPluginLog* GraphicsEventsPluginGetLog(void)
{
    return &s_Log;
}
