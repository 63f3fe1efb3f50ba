// VezodEngine.Cloud.Service.CloudService: each script object holds one
// reference to its type's service handler in its pointer field. The calls check
// their arguments in a fixed order, raise the managed null-reference exception
// with fixed messages, and forward to the handler.
#include <string>
#include <vector>

#include "Runtime/Services/Generated/ExportCloudServiceHandlerBindings.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Services/Cloud/CloudServiceHandler.h"

namespace
{
const char kDestroyed[] = "CloudServiceHandler has already been destroyed";

// The managed config's fields, in declaration order, behind the object header.
struct ManagedCloudServiceConfig
{
    int maxNumberOfEventInGroup;
    MonoString* headerKey;
    MonoString* eventsKey;
    MonoString* url;
    MonoArray* networkRetryDelays;
};

CloudServiceHandler* HandlerOf(MonoObject* self)
{
    CloudServiceHandler* handler = static_cast<CloudServiceHandler*>(Bindings::IntPtrFieldOf(self));
    if (handler == nullptr)
        Scripting::RaiseNullException(kDestroyed);
    return handler;
}

void RequireString(const ICallString& text, const char* message)
{
    if (text.IsNull())
        Scripting::RaiseNullException("%s", message);
}

std::string TextOf(MonoString* text)
{
    return text != nullptr ? scripting_cpp_string_for(text) : std::string();
}

// Null strings read as empty, a null delay array as no delays.
void ExtractCloudServiceConfig(MonoObject* serviceConfig, CloudServiceConfig& config)
{
    const ManagedCloudServiceConfig& managed =
        *reinterpret_cast<const ManagedCloudServiceConfig*>(reinterpret_cast<const char*>(serviceConfig) + GetScriptingLayout().objectHeaderSize);
    config.maxNumberOfEventInGroup = managed.maxNumberOfEventInGroup;
    config.headerKey = TextOf(managed.headerKey);
    config.eventsKey = TextOf(managed.eventsKey);
    config.url = TextOf(managed.url);
    config.networkRetryDelays.clear();
    const uintptr_t delays = mono_array_length_safe(managed.networkRetryDelays);
    for (uintptr_t i = 0; i < delays; ++i)
        config.networkRetryDelays.push_back(Scripting::GetScriptingArrayElement<int>(managed.networkRetryDelays, intptr_t(i)));
}

std::vector<std::string> StringsOf(MonoArray* array)
{
    std::vector<std::string> strings;
    const uintptr_t count = mono_array_length_safe(array);
    for (uintptr_t i = 0; i < count; ++i)
        strings.push_back(TextOf(Scripting::GetScriptingArrayStringElementNoRefImpl(array, intptr_t(i))));
    return strings;
}
}  // namespace

void CloudService_CUSTOM_InternalCreate(MonoObject* self, int serviceType)
{
    CloudWebServicesManager* manager = GetCloudWebServicesManagerPtr();
    CloudServiceHandler* handler =
        manager != nullptr ? manager->GetCloudService(ICloudServiceHandler::ServiceType(serviceType)) : nullptr;
    if (handler == nullptr)
    {
        ErrorString("Unable to initialize CloudServiceHandler");
        return;
    }
    handler->Retain();
    Bindings::SetIntPtrFieldOf(self, handler);
}

void CloudService_CUSTOM_InternalDestroy(MonoObject* self)
{
    CloudServiceHandler* handler = static_cast<CloudServiceHandler*>(Bindings::IntPtrFieldOf(self));
    if (handler == nullptr)
        return;
    Bindings::SetIntPtrFieldOf(self, nullptr);
    handler->Release();
}

ScriptingBool CloudService_CUSTOM_Initialize(MonoObject* self, ICallString projectId)
{
    RequireString(projectId, "ProjectId is null");
    return HandlerOf(self)->Initialize(projectId.AsUTF8());
}

ScriptingBool CloudService_CUSTOM_StartEventHandler(MonoObject* self, ICallString sessionInfo, int maxNumberOfEventInQueue,
                                                    int maxEventTimeoutInSec)
{
    RequireString(sessionInfo, "sessionInfo is null");
    return HandlerOf(self)->StartEventHandler(sessionInfo.AsUTF8(), maxNumberOfEventInQueue, maxEventTimeoutInSec);
}

ScriptingBool CloudService_CUSTOM_PauseEventHandler(MonoObject* self, ScriptingBool flushEvents)
{
    return HandlerOf(self)->PauseEventHandler(flushEvents != 0);
}

ScriptingBool CloudService_CUSTOM_StopEventHandler(MonoObject* self)
{
    return HandlerOf(self)->StopEventHandler();
}

ScriptingBool CloudService_CUSTOM_InternalStartEventDispatcher(MonoObject* self, MonoObject* serviceConfig, MonoArray* headers)
{
    if (serviceConfig == nullptr)
        Scripting::RaiseNullException("serviceConfig is null");
    CloudServiceHandler* handler = HandlerOf(self);
    CloudServiceConfig config;
    ExtractCloudServiceConfig(serviceConfig, config);
    const std::vector<std::string> pairs = StringsOf(headers);
    return handler->StartEventDispatcher(&config, headers != nullptr ? &pairs : nullptr);
}

ScriptingBool CloudService_CUSTOM_PauseEventDispatcher(MonoObject* self)
{
    return HandlerOf(self)->PauseEventDispatcher();
}

ScriptingBool CloudService_CUSTOM_StopEventDispatcher(MonoObject* self)
{
    return HandlerOf(self)->StopEventDispatcher();
}

void CloudService_CUSTOM_ResetNetworkRetryIndex(MonoObject* self)
{
    HandlerOf(self)->ResetNetworkRetryIndex();
}

ScriptingBool CloudService_CUSTOM_QueueEvent(MonoObject* self, ICallString eventData, int flags)
{
    RequireString(eventData, "eventData is null");
    CloudServiceHandler* handler = HandlerOf(self);
    // The text enters the JSON block as it is: the script owns its events'
    // syntax, as the collector expects the values it sent.
    CloudEventInfo* event = new CloudEventInfo(eventData.AsUTF8(), uint32_t(flags));
    const bool queued = handler->QueueEvent(event);
    event->Release();
    return queued;
}

ScriptingBool CloudService_CUSTOM_InternalSaveFileFromServer(MonoObject* self, ICallString fileName, ICallString url, MonoArray* headers,
                                                             MonoObject* d, ICallString methodName)
{
    RequireString(fileName, "fileName is null");
    RequireString(url, "url is null");
    CloudServiceHandler* handler = HandlerOf(self);
    const std::vector<std::string> pairs = StringsOf(headers);
    return handler->SaveFileFromServer(fileName.AsUTF8(), url.AsUTF8(), headers != nullptr ? &pairs : nullptr, d,
                                       methodName.IsNull() ? std::string() : methodName.AsUTF8());
}

ScriptingBool CloudService_CUSTOM_SaveFile(MonoObject* self, ICallString fileName, ICallString data)
{
    RequireString(fileName, "fileName is null");
    RequireString(data, "data is null");
    return HandlerOf(self)->SaveFile(fileName.AsUTF8(), data.AsUTF8());
}

MonoString* CloudService_CUSTOM_RestoreFile(MonoObject* self, ICallString fileName)
{
    RequireString(fileName, "fileName is null");
    return HandlerOf(self)->RestoreFile(fileName.AsUTF8());
}

MonoString* CloudService_Get_Custom_PropServiceFolderName(MonoObject* self)
{
    return scripting_string_new(HandlerOf(self)->GetServiceFolderName());
}
