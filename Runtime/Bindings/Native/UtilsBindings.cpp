// VezodEngine.Hash128, the log writer, the event queue, ColorUtility,
// AsyncOperation and CrashReport: small conversions, the managed face of every
// asynchronous operation other bindings hand out, and empty crash reports.
#include <string>

#include "Runtime/Bindings/Generated/ExportColorUtilityBindings.h"
#include "Runtime/Bindings/Generated/ExportCrashReporterBindings.h"
#include "Runtime/Bindings/Generated/ExportUtilsBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineAsyncOperationBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/MonoIncludes.h"

// --- Hash128

void Hash128_CUSTOM_Parse(ICallString hashString, Hash128& value)
{
    value = StringToHash128(hashString.AsUTF8());
}

MonoString* Hash128_CUSTOM_Internal_Hash128ToString(unsigned int d0, unsigned int d1, unsigned int d2, unsigned int d3)
{
    return scripting_string_new(Hash128ToString(d0, d1, d2, d3));
}

// --- The log writer and the event queue

void VezodLogWriter_CUSTOM_WriteStringToVezodLog(ICallString s)
{
    if (s.IsNull())
        return;
    printf_console("%s", s.AsUTF8().c_str());
}

// The player has no global event queue.
void* VezodEventQueueSystem_CUSTOM_GetGlobalEventQueue()
{
    return nullptr;
}

// --- ColorUtility: the colour is written whether or not the text parses.

ScriptingBool ColorUtility_CUSTOM_DoTryParseHtmlColor(ICallString htmlString, ColorRGBA32& color)
{
    return Bindings::ToScripting(TryParseHtmlColor(htmlString.AsUTF8(), color));
}

// --- AsyncOperation: the managed object owns one reference to the operation.

void AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectWithIntPtrField<AsyncOperation> self)
{
    AsyncOperation* operation = Bindings::Resolve(self);
    if (operation == nullptr)
        return;
    // The field is cleared first, so a second destroy (an explicit one, then the
    // finaliser) raises instead of releasing a reference it no longer owns.
    self.SetPtr(nullptr);
    operation->Release();
}

ScriptingBool AsyncOperation_Get_Custom_PropIsDone(ScriptingObjectWithIntPtrField<AsyncOperation> self)
{
    AsyncOperation* operation = Bindings::Resolve(self);
    return operation != nullptr ? Bindings::ToScripting(operation->IsDone()) : 0;
}

float AsyncOperation_Get_Custom_PropProgress(ScriptingObjectWithIntPtrField<AsyncOperation> self)
{
    AsyncOperation* operation = Bindings::Resolve(self);
    return operation != nullptr ? operation->GetProgress() : 0.0f;
}

int AsyncOperation_Get_Custom_PropPriority(ScriptingObjectWithIntPtrField<AsyncOperation> self)
{
    AsyncOperation* operation = Bindings::Resolve(self);
    return operation != nullptr ? operation->GetPriority() : 0;
}

void AsyncOperation_Set_Custom_PropPriority(ScriptingObjectWithIntPtrField<AsyncOperation> self, int value)
{
    // Checked before the receiver: a disposed operation logs and then raises.
    if (value < 0)
    {
        ErrorString("Priority can't be set to negative value");
        value = 0;
    }
    if (AsyncOperation* operation = Bindings::Resolve(self))
        operation->SetPriority(value);
}

ScriptingBool AsyncOperation_Get_Custom_PropAllowSceneActivation(ScriptingObjectWithIntPtrField<AsyncOperation> self)
{
    AsyncOperation* operation = Bindings::Resolve(self);
    return operation != nullptr ? Bindings::ToScripting(operation->GetAllowSceneActivation()) : 0;
}

void AsyncOperation_Set_Custom_PropAllowSceneActivation(ScriptingObjectWithIntPtrField<AsyncOperation> self, ScriptingBool value)
{
    if (AsyncOperation* operation = Bindings::Resolve(self))
        operation->SetAllowSceneActivation(value != 0);
}

// --- CrashReport: this player collects no crash reports.

MonoArray* CrashReport_CUSTOM_GetReports()
{
    return scripting_array_new(mono_get_string_class(), sizeof(MonoString*), 0);
}

void CrashReport_CUSTOM_GetReportData(ICallString, double* secondsSinceEpoch, MonoString** text)
{
    *secondsSinceEpoch = 0.0;
    // The out slot may lie in a heap object: store through the write barrier.
    mono_gc_wbarrier_generic_store(text, reinterpret_cast<MonoObject*>(scripting_string_new("")));
}

ScriptingBool CrashReport_CUSTOM_RemoveReport(ICallString)
{
    return 0;
}
