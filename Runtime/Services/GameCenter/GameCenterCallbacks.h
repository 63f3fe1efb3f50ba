// How Game Center results reach scripts: static methods of the script class
// GameCenterPlatform, called either at once on the thread that has the result
// (attached to the scripting runtime for the call when it is not the main
// thread), or queued and run by the main thread from the frame loop, one
// queued call per rendered frame, first queued first.
#pragma once

#include <cstdint>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

namespace GameCenter
{
// The argument value that stands for "the method takes no argument".
constexpr int kNoCallbackArgument = -1000;

// One queued call. The name is a string constant: the queue neither copies nor
// frees it.
struct GcCallback
{
    const char* methodName;
    int argument;
};

// Appends a call to the queue; any thread.
void TriggerCallbackOnMainThread(const char* methodName, int argument);
void TriggerCallbackOnMainThread(const char* methodName);

// Main thread only: runs at most one queued call, under the queue's lock, and
// removes it whether or not the call could be made (a null name is dropped).
// The lock is recursive, so the script method may queue further calls.
void ExecuteGameCenterCallbacks();

// The domain foreign threads attach to: captured by the first local user, never
// reset. Until then the runtime's root domain serves.
void CaptureScriptingDomain();
MonoDomain* GetGameCenterScriptingDomain();

// Immediate calls from any thread.
void TriggerCallback(const char* methodName, int argument);
void TriggerCallback(const char* methodName, MonoArray* array);
void TriggerCallback(const char* methodName, MonoObject* object, int argument);
// A record passed by address (GcUserProfileData, GcAchievementDescriptionData), then an int.
void TriggerCallbackWithRecord(const char* methodName, void* record, int argument);
}  // namespace GameCenter

void InvokeGameCenterCallback(const char* methodName);
void InvokeGameCenterCallback(const char* methodName, int argument);
void InvokeGameCenterCallback(const char* methodName, MonoArray* array);
void InvokeGameCenterCallback(const char* methodName, MonoObject* object, int argument);
