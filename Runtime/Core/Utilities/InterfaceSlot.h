// The process-wide slot behind an interface that a lower layer calls and a
// higher one implements, written in one line:
//
//     VEZOD_INTERFACE_SLOT(ICameraRenderer, s_CameraRenderer, GetICameraRenderer, SetICameraRenderer);
//
// defines the storage and the getter and setter the calling layer's header
// declares. Use it at the namespace scope of those declarations (the getter and
// setter may be qualified names, as in `TextRendering::GetITextRendering`).
//
// The storage is internal to the file and constant-initialised to null, so
// another file's static initialisation may already set it, and the file's own
// code may read it directly. Null means the implementing layer is absent.
//
// VEZOD_INTERFACE_SLOT keeps a plain pointer: the slot is written only during
// single-threaded start-up and shutdown and then read from any thread without
// synchronisation. VEZOD_ATOMIC_INTERFACE_SLOT keeps a std::atomic (loads and
// stores sequentially consistent), for a slot that another thread, such as the
// loading thread, may read while the main thread sets or clears it.
#pragma once

#include <atomic>
#include <type_traits>

#define VEZOD_INTERFACE_SLOT(Interface, storage, getter, setter) \
    static Interface* storage = nullptr;                         \
    Interface* getter() { return storage; }                      \
    void setter(Interface* value) { storage = value; }           \
    static_assert(std::is_class<Interface>::value, "an interface slot holds a pointer to a class")

#define VEZOD_ATOMIC_INTERFACE_SLOT(Interface, storage, getter, setter) \
    static std::atomic<Interface*> storage{nullptr};                    \
    Interface* getter() { return storage.load(); }                      \
    void setter(Interface* value) { storage.store(value); }             \
    static_assert(std::is_class<Interface>::value, "an interface slot holds a pointer to a class")
