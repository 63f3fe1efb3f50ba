/*
 * Turns four engine messages into entries of one shared log. InitializeClass registers an instance
 * of the Record template for each message, and each instance appends its message's name and then
 * calls the hook if one is set. The class must be registered before classes are initialised, and
 * the handlers only after the message identifiers exist. Log and hook outlive the recorders, so
 * tests have to reset them.
 */
#include "Tests/Camera/Support/CallbackRecorder.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(CallbackRecorder, kObjectClassFlagsNone)

namespace
{
template<const MessageIdentifier* kMessage>
void Record(void* receiver, int, MessageData&)
{
    // The void pointer is taken as an Object first and only then downcast, so any base-class
    // offset is applied correctly.
    CallbackRecorder& recorder = *static_cast<CallbackRecorder*>(static_cast<Object*>(receiver));
    CallbackRecorder::Log().push_back(kMessage->messageName);
    // The hook runs after the append, so it already finds its own message at the end of the log.
    if (CallbackRecorder::Hook())
        CallbackRecorder::Hook()(recorder, kMessage->messageName);
}
}  // namespace

void CallbackRecorder::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kCallbackRecorderClassID, kPreCull, &Record<&kPreCull>, kPreCull.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kCallbackRecorderClassID, kOnWillRenderObject, &Record<&kOnWillRenderObject>,
                                              kOnWillRenderObject.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kCallbackRecorderClassID, kPreRender, &Record<&kPreRender>, kPreRender.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kCallbackRecorderClassID, kPostRender, &Record<&kPostRender>, kPostRender.parameterClassId);
}

std::vector<std::string>& CallbackRecorder::Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

std::function<void(CallbackRecorder&, const char*)>& CallbackRecorder::Hook()
{
    static std::function<void(CallbackRecorder&, const char*)> s_Hook;
    return s_Hook;
}

void RegisterCallbackRecorderClass()
{
    RegisterInitializeClassCallback(kCallbackRecorderClassID, &CallbackRecorder::RegisterClass, nullptr, nullptr, nullptr);
}
