/* The interface table that native plug-ins receive in VezodPluginLoad.
 *
 * Plain C, so that a plug-in compiled on its own (in C or C++, with any
 * compiler following the x86-64 System V calling convention) sees the same
 * tables as the engine. Plug-ins are built separately from the engine: the
 * order and the form of every member below are fixed, and new members may
 * only be added at the end of a table. */
#ifndef VEZOD_IVEZODINTERFACE_H
#define VEZOD_IVEZODINTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 128 bits in two unsigned halves, high half first. Passed by value: the
 * calling convention puts it in two integer registers. */
typedef struct VezodInterfaceGUID
{
    uint64_t high;
    uint64_t low;
} VezodInterfaceGUID;

/* An interface is a table of function pointers whose form its GUID names. */
typedef void IVezodInterface;

typedef struct IVezodInterfaces
{
    /* The interface registered under the GUID, or null. */
    IVezodInterface* (*GetInterface)(VezodInterfaceGUID guid);
    /* A GUID that is already registered keeps its first interface. */
    void (*RegisterInterface)(VezodInterfaceGUID guid, IVezodInterface* ptr);
} IVezodInterfaces;

/* The optional entry points the engine looks up in a plug-in library. */
typedef void (*VezodPluginLoadFunc)(IVezodInterfaces* interfaces);
typedef void (*VezodPluginUnloadFunc)(void);

#if defined(__GNUC__)
#define VEZOD_PLUGIN_EXPORT __attribute__((visibility("default")))
#else
#define VEZOD_PLUGIN_EXPORT
#endif

#ifdef __cplusplus
}
#endif

#endif
