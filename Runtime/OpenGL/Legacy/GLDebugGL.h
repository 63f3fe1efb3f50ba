// Diagnostics of the legacy desktop GL device: the pending GL error turned into
// a logged message at the caller's position, and the driver's debug output
// printed to the console.
#pragma once

#include <cstdint>

// Reads one error (glGetError); none does nothing. Otherwise logs the prefix,
// ": " and the error's text (the text alone without a prefix) as an assertion
// at file and line; the program goes on.
void CheckErrorGL(const char* prefix, const char* file, int line);
// The text of a GL error code ("invalid enum", ..., "unknown error 0x%x").
const char* GetGLErrorText(uint32_t error, char* unknownBuffer, int bufferSize);
// With "GL_ARB_debug_output": synchronous output, every message enabled, and
// DebugOutputGL installed as the callback. Without it nothing happens.
void initDebugOutputGL();
// The callback: "GLDebug: %s: %s(%s) %d: %s\n" with the source, type and
// severity names, the ID and the message.
void DebugOutputGL(uint32_t source, uint32_t type, uint32_t id, uint32_t severity, int length, const char* message, const void* userData);

#define GL_CHK(prefix) CheckErrorGL((prefix), __FILE__, __LINE__)
