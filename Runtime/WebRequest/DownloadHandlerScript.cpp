/*
 * The code carries a response body from the transfer's thread to a managed script object.
 * OnReceiveData queues blocks under m_RingMutex and waits while the ring is full; InvokeScript
 * takes them out on the main thread, calls the script and wakes the writer. Content length and
 * completion cross over as atomics that InvokeScript exchanges for 0, so each is reported once.
 * Binding has to come first, since it resolves the script's methods and registers the handler.
 * Stop is final: nothing clears m_Stop again, the queue is emptied and later blocks are refused.
 */
#include "Runtime/WebRequest/DownloadHandlerScript.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"

MonoMethod* DownloadHandlerScript::s_baseMethodReceiveData = nullptr;
MonoMethod* DownloadHandlerScript::s_baseMethodGetProgress = nullptr;
MonoMethod* DownloadHandlerScript::s_baseMethodReceiveContentLength = nullptr;
MonoMethod* DownloadHandlerScript::s_baseMethodCompleteContent = nullptr;
bool DownloadHandlerScript::s_ScriptingInitialized = false;

namespace
{
const char kAssembly[] = "VezodEngine.dll";
const char kNamespace[] = "VezodEngine.Experimental.Networking";
const char kClass[] = "DownloadHandler";

// A method that is not found is logged and stays null. Binding then leaves the matching override
// null too, and the callers skip that call.
MonoMethod* FindBaseMethod(MonoClass* klass, const char* name, int arguments)
{
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, name, arguments) : nullptr;
    if (method == nullptr)
        ErrorString(Format("Unable to find method %s in [%s]%s.%s", name, kAssembly, kNamespace, kClass).c_str());
    return method;
}

void LogManagedException(MonoObject* exception, MonoObject* wrapper)
{
    (void)wrapper;
    Scripting::LogException(reinterpret_cast<MonoException*>(exception), 0, std::string());
}
}  // namespace

void DownloadHandlerScript::InitializeScriptingMethods(bool force)
{
    // One lookup serves all handlers. A repeated unforced call does nothing, even when the first
    // one failed to find a method.
    if (s_ScriptingInitialized && !force)
        return;
    MonoClass* klass = scripting_class_from_fullname("VezodEngine", kNamespace, kClass);
    s_baseMethodReceiveData = FindBaseMethod(klass, "ReceiveData", 2);
    s_baseMethodGetProgress = FindBaseMethod(klass, "GetProgress", 0);
    s_baseMethodReceiveContentLength = FindBaseMethod(klass, "ReceiveContentLength", 1);
    s_baseMethodCompleteContent = FindBaseMethod(klass, "CompleteContent", 0);
    s_ScriptingInitialized = true;
}

DownloadHandlerScript::~DownloadHandlerScript()
{
    if (m_Registered)
        VezodWebRequestManager::UnregisterDownloadScriptHandler(this);
    if (m_BufferHandle != 0)
        scripting_gchandle_free(m_BufferHandle);
}

MonoObject* DownloadHandlerScript::Wrapper() const
{
    // The object is fetched through the GC handle at each use, because native code must not keep a
    // bare pointer to an object the collector manages.
    return GetGCHandle() != 0 ? scripting_gchandle_get_target(GetGCHandle()) : nullptr;
}

void DownloadHandlerScript::OnBindScriptingObject(void* wrapperPointer)
{
    MonoObject* wrapper = static_cast<MonoObject*>(wrapperPointer);
    if (wrapper == nullptr)
    {
        WarningString("DownloadHandlerScript::OnBindScriptingObject - bound to NULL scripting object");
        OnUnbindScriptingObject();
        return;
    }
    InitializeScriptingMethods(false);
    // Invoking a MonoMethod runs exactly that method without virtual dispatch, so the override has
    // to be resolved here from the wrapper's own class.
    auto overrideOf = [wrapper](MonoMethod* base) { return base != nullptr ? mono_object_get_virtual_method(wrapper, base) : nullptr; };
    m_ReceiveData = overrideOf(s_baseMethodReceiveData);
    m_GetProgress = overrideOf(s_baseMethodGetProgress);
    m_ReceiveContentLength = overrideOf(s_baseMethodReceiveContentLength);
    m_CompleteContent = overrideOf(s_baseMethodCompleteContent);
    VezodWebRequestManager::RegisterDownloadScriptHandler(this);
    m_Registered = true;
}

void DownloadHandlerScript::OnUnbindScriptingObject()
{
    m_ReceiveData = m_GetProgress = m_ReceiveContentLength = m_CompleteContent = nullptr;
    Stop();
    if (m_Registered)
        VezodWebRequestManager::UnregisterDownloadScriptHandler(this);
    m_Registered = false;
}

void DownloadHandlerScript::Stop()
{
    // The flag is set before the lock is taken. A writer rechecks it under the same lock before it
    // queues, so no block can slip in after the records were cleared.
    m_Stop.store(1);
    std::lock_guard<std::mutex> lock(m_RingMutex);
    m_Records.clear();
    m_RingUsed = 0;
    m_RingChanged.notify_all();
}

size_t DownloadHandlerScript::OnReceiveData(const uint8_t* data, size_t length)
{
    if (m_Stop.load() || length > size_t(INT32_MAX))
        return 0;
    std::unique_lock<std::mutex> lock(m_RingMutex);
    // The writer waits while the ring is full; a stop or the system stopping ends
    // the wait (the transfer then fails).
    while (m_RingUsed != 0 && m_RingUsed + length > kRingBytes)
    {
        if (m_Stop.load() || VezodWebRequestManager::IsStopping())
            return 0;
        // The wait releases the mutex so that the main thread can take records. The 10 ms timeout
        // lets the loop poll IsStopping, for which this code sends no notification.
        m_RingChanged.wait_for(lock, std::chrono::milliseconds(10));
    }
    if (m_Stop.load())
        return 0;
    m_Records.emplace_back(reinterpret_cast<const char*>(data), length);
    m_RingUsed += length;
    return length;
}

void DownloadHandlerScript::OnReceiveContentLength(size_t length)
{
    // The script's method takes an int, so longer lengths are clamped. 0 stands for nothing
    // pending, so an announced length of 0 is not reported to the script.
    m_PendingContentLength.store(length > size_t(INT32_MAX) ? INT32_MAX : int(length));
}

void DownloadHandlerScript::OnCompleteContent()
{
    // This only leaves a note. SetDone follows in InvokeScript, after the script's CompleteContent
    // has run.
    m_Complete.store(1);
}

bool DownloadHandlerScript::HasPendingData() const
{
    if (m_Stop.load())
        return false;
    std::lock_guard<std::mutex> lock(m_RingMutex);
    return !m_Records.empty();
}

void DownloadHandlerScript::SetPreallocatedBuffer(MonoArray* buffer)
{
    if (m_BufferHandle != 0)
        scripting_gchandle_free(m_BufferHandle);
    m_BufferHandle = 0;
    m_BufferLength = 0;
    if (buffer == nullptr)
        return;
    // The handle keeps the array alive while only native code refers to it; the destructor or the
    // next call of this method frees it.
    m_BufferHandle = scripting_gchandle_new(reinterpret_cast<MonoObject*>(buffer));
    m_BufferLength = int(scripting_array_length(buffer));
}

bool DownloadHandlerScript::CallReceiveData(MonoArray* array, int length)
{
    MonoObject* wrapper = Wrapper();
    if (m_ReceiveData == nullptr || wrapper == nullptr)
        return false;
    // mono_runtime_invoke takes a reference such as the array directly but a value type by its
    // address. The boolean comes back boxed and has to be unboxed.
    void* arguments[2] = {array, &length};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m_ReceiveData, wrapper, arguments, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, wrapper);
        return false;
    }
    return result != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(result)) != 0;
}

bool DownloadHandlerScript::InvokeScript()
{
    if (m_Stop.load())
        return true;
    MonoObject* wrapper = Wrapper();
    const int contentLength = m_PendingContentLength.exchange(0);
    if (contentLength != 0 && m_ReceiveContentLength != nullptr && wrapper != nullptr)
    {
        int argument = contentLength;
        void* arguments[1] = {&argument};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(m_ReceiveContentLength, wrapper, arguments, &exception);
        if (exception != nullptr)
        {
            LogManagedException(exception, wrapper);
            Stop();
            return true;
        }
    }
    for (;;)
    {
        std::string record;
        {
            std::lock_guard<std::mutex> lock(m_RingMutex);
            if (m_Records.empty())
                break;
            // The swap leaves an empty string at the front as a placeholder, so HasPendingData
            // stays true during delivery. The lock is dropped before the script runs, which lets
            // the worker queue further blocks meanwhile.
            record.swap(m_Records.front());
        }
        MonoArray* buffer = m_BufferHandle != 0 ? reinterpret_cast<MonoArray*>(scripting_gchandle_get_target(m_BufferHandle)) : nullptr;
        // With a preallocated array of 5000 bytes, a record of 12000 reaches the script as 5000,
        // 5000 and 2000. The array is reused for each piece, so the script must copy what it wants
        // to keep.
        const size_t chunk = buffer != nullptr && m_BufferLength > 0 ? size_t(m_BufferLength) : record.size();
        bool keepGoing = true;
        for (size_t offset = 0; offset < record.size() && keepGoing; offset += chunk)
        {
            const size_t n = record.size() - offset < chunk ? record.size() - offset : chunk;
            MonoArray* array = buffer;
            if (array == nullptr)
                array = scripting_array_new(mono_get_byte_class(), 1, n);
            memcpy(scripting_array_element_ptr(array, 0, 1), record.data() + offset, n);
            AddReceived(n);
            keepGoing = CallReceiveData(array, int(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_RingMutex);
            // Only this thread takes records, so the front is still the one emptied above.
            if (!m_Records.empty())
            {
                // The bytes are released only after delivery, so a block in the script's hands
                // still counts against the ring. If the script stopped the handler during the
                // call, the queue is already empty and there is nothing to subtract.
                m_RingUsed -= record.size() <= m_RingUsed ? record.size() : m_RingUsed;
                m_Records.pop_front();
            }
            m_RingChanged.notify_all();
        }
        if (!keepGoing)
        {
            // A false result or an exception from the script ends the handler; the worker's next
            // block is then refused, which fails the transfer.
            Stop();
            return true;
        }
    }
    if (m_Complete.exchange(0) != 0)
    {
        if (m_CompleteContent != nullptr && wrapper != nullptr)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(m_CompleteContent, wrapper, nullptr, &exception);
            if (exception != nullptr)
                LogManagedException(exception, wrapper);
        }
        // An exception in CompleteContent is logged but does not keep the handler from being done.
        SetDone();
        return true;
    }
    return false;
}

float DownloadHandlerScript::GetProgress() const
{
    MonoObject* wrapper = Wrapper();
    if (m_GetProgress == nullptr || wrapper == nullptr)
        return 0.0f;
    MonoObject* exception = nullptr;
    // This runs managed code on the calling thread, so that thread must be attached to the Mono
    // runtime.
    MonoObject* result = mono_runtime_invoke(m_GetProgress, wrapper, nullptr, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, wrapper);
        return 0.0f;
    }
    if (result == nullptr)
        return 0.0f;
    const float value = *static_cast<float*>(mono_object_unbox(result));
    // The script may return any number; 1.7 is reported as 1 and -0.5 as 0.
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
