// VezodEngine.Debug and Display: script log entries, raw log lines, the
// developer console, and the secondary-display operations of the platform.
#include "Runtime/Bindings/Generated/ExportVezodEngineDebugBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineDisplayBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Settings/BuildSettings.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"

namespace
{
// The source position every script log entry reports, whatever script logged.
const char kScriptLogFile[] = "artifacts/generated/common/runtime/VezodEngineDebugBindings.gen";
constexpr int kScriptLogLine = 64;

// Maps the script's log level to the mode value that DebugStringToFile takes. Levels 0, 1 and 2
// have values of their own; other numbers, negative ones included, fall to the default, so 3 and
// -1 both give 0x204000.
int ModeOfLevel(int level)
{
    switch (level)
    {
        case 0:
            return 0x4400;
        case 1:
            return 0x4200;
        case 2:
            return 0x4100;
        default:
            return 0x204000;
    }
}

// The handle is never dereferenced. Its pointer bits are the number itself, so a null handle means
// display 0 and a handle holding 2 means display 2.
int DisplayIndex(void* handle)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}
}  // namespace

// Editor-only debugging: nothing happens in the player.
void Debug_CUSTOM_Break() {}
void Debug_CUSTOM_DebugBreak() {}
void Debug_CUSTOM_INTERNAL_CALL_DrawLine(Vector3f&, Vector3f&, ColorRGBAf&, float, ScriptingBool) {}

void Debug_CUSTOM_Internal_Log(int level, ICallString msg, ScriptingObjectOfType<Object> obj)
{
    // Held in a local so that the pointer from c_str() stays valid for the whole logging call. The
    // context object goes along as an instance ID, not as a pointer.
    std::string text = msg.AsUTF8();
    DebugStringToFile(text.c_str(), 0, kScriptLogFile, kScriptLogLine, ModeOfLevel(level),
                      Scripting::GetInstanceIDFromScriptingWrapper(obj.GetScriptingObject()));
}

void Debug_CUSTOM_Internal_LogException(MonoObject* exception, ScriptingObjectOfType<Object> obj)
{
    Scripting::LogException(reinterpret_cast<MonoException*>(exception), Scripting::GetInstanceIDFromScriptingWrapper(obj.GetScriptingObject()), std::string());
}

// This player has no developer console: clearing and showing change nothing.
void Debug_CUSTOM_ClearDeveloperConsole() {}
ScriptingBool Debug_Get_Custom_PropDeveloperConsoleVisible() { return 0; }
void Debug_Set_Custom_PropDeveloperConsoleVisible(ScriptingBool) {}

void Debug_CUSTOM_WriteLineToLogFile(ICallString message)
{
    // The script's text is an argument, never the format, so percent signs come out literally:
    // "50%d" is printed as "50%d".
    printf_console("%s\n", message.AsUTF8().c_str());
}

ScriptingBool Debug_Get_Custom_PropIsDebugBuild()
{
    // Without build settings the short-circuit gives false, so the player then counts as a release
    // build.
    BuildSettings* settings = GetBuildSettingsPtr();
    return Bindings::ToScripting(settings != nullptr && settings->m_IsDebugBuild);
}

// A batch-mode player has nobody to show the file to; it starts no viewer.
void Debug_CUSTOM_OpenConsoleFile()
{
    if (!IsBatchmode())
        DeveloperConsole_OpenConsoleFile();
}

// --- Display: the handle is the display's index in the display table.

void Display_CUSTOM_GetSystemExtImpl(void* nativeDisplay, int* w, int* h)
{
    // With no desktop shell neither w nor h is written, and the caller keeps the values they held
    // before the call.
    if (IDesktopShell* shell = GetIDesktopShell())
        shell->GetDisplaySystemResolution(DisplayIndex(nativeDisplay), w, h);
}

void Display_CUSTOM_GetRenderingExtImpl(void* nativeDisplay, int* w, int* h)
{
    // As with the system size, a missing shell leaves both outputs untouched.
    if (IDesktopShell* shell = GetIDesktopShell())
        shell->GetDisplayRenderingResolution(DisplayIndex(nativeDisplay), w, h);
}

void Display_CUSTOM_GetRenderingBuffersImpl(void* nativeDisplay, ScriptingRenderBuffer& color, ScriptingRenderBuffer& depth)
{
    // The shell writes straight into the pointer fields of the two script structs; this function
    // sets nothing else in them.
    if (IDesktopShell* shell = GetIDesktopShell())
        shell->GetDisplayRenderingBuffers(DisplayIndex(nativeDisplay), &color.m_BufferPtr, &depth.m_BufferPtr);
}

void Display_CUSTOM_SetRenderingResolutionImpl(void* nativeDisplay, int w, int h)
{
    if (IDesktopShell* shell = GetIDesktopShell())
        shell->SetDisplayRenderingResolution(DisplayIndex(nativeDisplay), w, h);
}

ScriptingBool Display_CUSTOM_ActivateDisplayImpl(void* nativeDisplay, int width, int height, int refreshRate)
{
    IDesktopShell* shell = GetIDesktopShell();
    // A missing shell answers 0, the same as an activation that the shell turned down.
    return Bindings::ToScripting(shell != nullptr && shell->ActivateDisplay(DisplayIndex(nativeDisplay), width, height, refreshRate));
}

ScriptingBool Display_CUSTOM_SetParamsImpl(void*, int, int, int, int)
{
    return 0;
}

int Display_CUSTOM_RelativeMouseAtImpl(int x, int y, int* rx, int* ry)
{
    // These starting values are the answer when there is no shell: display 0 at position 0, 0.
    // Unlike the size queries above, both outputs are therefore written in that case too. The
    // shell works in floats, and the casts back cut toward zero, so 10.9 becomes 10 and -0.5
    // becomes 0.
    float relativeX = 0.0f;
    float relativeY = 0.0f;
    int display = 0;
    if (IDesktopShell* shell = GetIDesktopShell())
        display = shell->RelativeMouseAt(static_cast<float>(x), static_cast<float>(y), &relativeX, &relativeY);
    *rx = static_cast<int>(relativeX);
    *ry = static_cast<int>(relativeY);
    return display;
}
