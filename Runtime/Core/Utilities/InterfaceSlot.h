// The process-wide slot behind an interface that a lower layer calls and a
// higher one implements, written in one line:
//
//     VEZOD_INTERFACE_SLOT(ICameraRenderer, s_CameraRenderer, GetICameraRenderer, SetICameraRenderer);
//
// defines the storage and the getter and setter the calling layer's header
// declares. Use it at the namespace scope of those declarations (the getter and
// setter may be qualified names, as in `TextRendering::GetITextRendering`).
//
// The storage is a plain pointer, internal to the file and constant-initialised
// to null, so another file's static initialisation may already set it and the
// file's own code may read it directly. Null means the implementing layer is
// absent. Slots are written only during single-threaded start-up and shutdown
// and read from any thread without locking; a slot that a running thread may
// see change needs an atomic of its own and is not written with this.
#pragma once

#include <type_traits>

#define VEZOD_INTERFACE_SLOT(Interface, storage, getter, setter) \
    static Interface* storage = nullptr;                         \
    Interface* getter() { return storage; }                      \
    void setter(Interface* value) { storage = value; }           \
    static_assert(std::is_class<Interface>::value, "an interface slot holds a pointer to a class")
