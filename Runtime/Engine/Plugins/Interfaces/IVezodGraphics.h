/* The graphics interface of the engine for native plug-ins: which renderer is
 * active, and callbacks for the graphics device's events.
 *
 * Fetched from the interface table by its GUID:
 *     IVezodGraphics* graphics = (IVezodGraphics*)interfaces->GetInterface(
 *         IVezodGraphicsGUID());
 * Plain C with a fixed table layout, like IVezodInterface.h. */
#ifndef VEZOD_IVEZODGRAPHICS_H
#define VEZOD_IVEZODGRAPHICS_H

#include "IVezodInterface.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The renderers this player creates, numbered as the engine numbers its
 * graphics APIs (a 32-bit value). 4 is reported while no device exists. */
typedef enum VezodGfxRenderer
{
    kVezodGfxRendererOpenGL = 0,
    kVezodGfxRendererNull = 4,
    kVezodGfxRendererOpenGLES20 = 8,
    kVezodGfxRendererOpenGLES3x = 11,
    kVezodGfxRendererOpenGLCore = 17
} VezodGfxRenderer;

/* A 32-bit value; these are the only events the engine raises. */
typedef enum VezodGfxDeviceEventType
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1
} VezodGfxDeviceEventType;

typedef void (*IVezodGraphicsDeviceEventCallback)(VezodGfxDeviceEventType eventType);

/* The GUID of IVezodGraphics. In memory (little-endian) its four 32-bit words
 * are 0xA4DDB544, 0x7CBA0A9C, 0x6EB17B11, 0x8C5AD492. */
#define IVEZOD_GRAPHICS_GUID_HIGH 0x7CBA0A9CA4DDB544ULL
#define IVEZOD_GRAPHICS_GUID_LOW 0x8C5AD4926EB17B11ULL

typedef struct IVezodGraphics
{
    VezodGfxRenderer (*GetRenderer)(void);
    /* The engine holds at most 32 callbacks; one registered twice is called
     * twice, and each unregistration removes its first copy. */
    void (*RegisterDeviceEventCallback)(IVezodGraphicsDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(IVezodGraphicsDeviceEventCallback callback);
} IVezodGraphics;

static inline VezodInterfaceGUID IVezodGraphicsGUID(void)
{
    VezodInterfaceGUID guid;
    guid.high = IVEZOD_GRAPHICS_GUID_HIGH;
    guid.low = IVEZOD_GRAPHICS_GUID_LOW;
    return guid;
}

/* The plug-in's device entry point: the native device (may be null), the
 * renderer and the event. */
typedef void (*VezodSetGraphicsDeviceFunc)(void* device, int deviceType, int eventType);
typedef void (*VezodRenderEventFunc)(int eventID);

#ifdef __cplusplus
}
#endif

#endif
