// The natives of the script web request classes: each managed wrapper owns one
// reference of its native request or handler through its pointer field; handlers
// hold a pinned handle on their wrapper from creation to their destroy call.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/WebRequest/Generated/ExportDownloadHandlerBindings.h"
#include "Runtime/WebRequest/Generated/ExportUploadHandlerBindings.h"
#include "Runtime/WebRequest/Generated/ExportWebRequestBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/AsyncOperation.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/DownloadHandlerAssetBundle.h"
#include "Runtime/WebRequest/DownloadHandlerScript.h"
#include "Runtime/WebRequest/UploadHandler.h"
#include "Runtime/WebRequest/VezodWebRequest.h"
#include "Runtime/WebRequest/VezodWebRequestManager.h"
#include "Runtime/WebRequest/WebRequestError.h"

namespace
{
const char kRequestDestroyed[] = "VezodWebRequest has already been destroyed";
const char kUploadDestroyed[] = "UploadHandler has already been destroyed";
const char kDownloadDestroyed[] = "DownloadHandler has already been destroyed";
const int kMaxRedirectLimit = 128;

template<class T>
T* Live(const ScriptingObjectWithIntPtrField<T>& self, const char* destroyedMessage)
{
    T* native = self.GetScriptingObject() != nullptr ? self.GetPtr() : nullptr;
    if (native == nullptr)
        Scripting::SetPendingNullException("%s", destroyedMessage);
    return native;
}

VezodWebRequest* Request(const ScriptingObjectWithIntPtrField<VezodWebRequest>& self)
{
    return Live(self, kRequestDestroyed);
}

// The request, or null with the "already sent" exception when it can no longer change.
VezodWebRequest* Modifiable(const ScriptingObjectWithIntPtrField<VezodWebRequest>& self, const char* sentMessage)
{
    VezodWebRequest* request = Request(self);
    if (request != nullptr && !request->IsModifiable())
    {
        Scripting::SetPendingInvalidOperationException("%s", sentMessage);
        return nullptr;
    }
    return request;
}

void RaiseForCode(int code)
{
    if (code == 0)
        return;
    const char* message = GetWebErrorString(code);
    Scripting::SetPendingInvalidOperationException("%s", message != nullptr ? message : "");
}

MonoArray* ByteArray(const uint8_t* bytes, size_t length)
{
    MonoArray* array = scripting_array_new(mono_get_byte_class(), 1, length);
    if (array != nullptr && length != 0 && bytes != nullptr)
        memcpy(scripting_array_element_ptr(array, 0, 1), bytes, length);
    return array;
}

MonoString* StringOrNull(const std::string* text)
{
    return text != nullptr ? scripting_string_new(text->data(), unsigned(text->size())) : nullptr;
}

template<class Handler>
void BindHandler(MonoObject* wrapper, Handler* handler)
{
    Bindings::SetIntPtrFieldOf(wrapper, handler);
    handler->SetGCHandle(scripting_gchandle_new(wrapper));
    handler->OnBindScriptingObject(wrapper);
}

template<class Handler>
void DestroyHandler(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return;
    Handler* handler = static_cast<Handler*>(Bindings::IntPtrFieldOf(wrapper));
    if (handler == nullptr)
        return;
    if (handler->GetGCHandle() != 0)
    {
        handler->OnUnbindScriptingObject();
        scripting_gchandle_free(handler->GetGCHandle());
        handler->SetGCHandle(0);
    }
    Bindings::SetIntPtrFieldOf(wrapper, nullptr);
    handler->Release();
}

// The handler's wrapper, or null with the destroyed exception when its handle is gone.
template<class Handler>
MonoObject* WrapperOf(Handler* handler, const char* destroyedMessage)
{
    if (handler == nullptr)
        return nullptr;
    MonoObject* wrapper = handler->GetGCHandle() != 0 ? scripting_gchandle_get_target(handler->GetGCHandle()) : nullptr;
    if (wrapper == nullptr)
        Scripting::SetPendingNullException("%s", destroyedMessage);
    return wrapper;
}

float Progress(VezodWebRequest& request, bool hasHandler, float handlerProgress)
{
    const VezodWebRequest::State state = request.GetState();
    if (state == VezodWebRequest::kStateCreated)
        return -1.0f;
    if (hasHandler)
        return handlerProgress;
    return request.IsDone() ? 1.0f : 0.0f;
}
}  // namespace

// --- Upload handlers

void UploadHandler_CUSTOM_InternalCreateRaw(ScriptingObjectWithIntPtrField<UploadHandler> self, MonoArray* data)
{
    if (data != nullptr && scripting_array_length(data) == 0)
    {
        Scripting::SetPendingArgumentException("Cannot create a data handler without payload data");
        return;
    }
    UploadHandlerRaw* handler =
        data != nullptr ? VEZOD_NEW(UploadHandlerRaw, kMemWebRequest)(reinterpret_cast<const uint8_t*>(scripting_array_element_ptr(data, 0, 1)),
                                                                       size_t(scripting_array_length(data)))
                        : VEZOD_NEW(UploadHandlerRaw, kMemWebRequest)();
    BindHandler(self.GetScriptingObject(), handler);
}

void UploadHandler_CUSTOM_InternalDestroy(ScriptingObjectWithIntPtrField<UploadHandler> self)
{
    DestroyHandler<UploadHandler>(self.GetScriptingObject());
}

MonoString* UploadHandlerRaw_CUSTOM_InternalGetContentType(ScriptingObjectWithIntPtrField<UploadHandler> self)
{
    UploadHandler* handler = Live(self, kUploadDestroyed);
    return handler != nullptr ? scripting_string_new(handler->GetContentType()) : nullptr;
}

void UploadHandlerRaw_CUSTOM_InternalSetContentType(ScriptingObjectWithIntPtrField<UploadHandler> self, ICallString newContentType)
{
    if (UploadHandler* handler = Live(self, kUploadDestroyed))
        handler->SetContentType(newContentType.AsUTF8());
}

MonoArray* UploadHandlerRaw_CUSTOM_InternalGetData(ScriptingObjectWithIntPtrField<UploadHandler> self)
{
    UploadHandler* handler = Live(self, kUploadDestroyed);
    if (handler == nullptr)
        return nullptr;
    return ByteArray(handler->GetBytes(), handler->GetBytes() != nullptr ? handler->GetNumBytesLeft() : 0);
}

float UploadHandlerRaw_CUSTOM_InternalGetProgress(ScriptingObjectWithIntPtrField<UploadHandler> self)
{
    UploadHandler* handler = Live(self, kUploadDestroyed);
    return handler != nullptr ? handler->GetProgress() : 0.0f;
}

// --- Download handlers

void DownloadHandler_CUSTOM_InternalCreateString(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    BindHandler<DownloadHandler>(self.GetScriptingObject(), VEZOD_NEW(DownloadHandlerBuffer, kMemWebRequest)());
}

void DownloadHandler_CUSTOM_InternalCreateScript(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    BindHandler<DownloadHandler>(self.GetScriptingObject(), VEZOD_NEW(DownloadHandlerScript, kMemWebRequest)());
}

void DownloadHandler_CUSTOM_InternalCreateTexture(ScriptingObjectWithIntPtrField<DownloadHandler> self, ScriptingBool readable)
{
    BindHandler<DownloadHandler>(self.GetScriptingObject(), VEZOD_NEW(DownloadHandlerTexture, kMemWebRequest)(readable != 0));
}

void DownloadHandler_CUSTOM_InternalCreateWebStream(ScriptingObjectWithIntPtrField<DownloadHandler> self, ICallString url, unsigned int crc)
{
    BindHandler<DownloadHandler>(self.GetScriptingObject(), VEZOD_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(url.AsUTF8(), crc));
}

void DownloadHandler_CUSTOM_INTERNAL_CALL_InternalCreateWebStream(ScriptingObjectWithIntPtrField<DownloadHandler> self, ICallString url,
                                                                  Hash128& hash, unsigned int crc)
{
    BindHandler<DownloadHandler>(self.GetScriptingObject(),
                                 VEZOD_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(url.AsUTF8(), Hash128(hash), crc));
}

void DownloadHandler_CUSTOM_InternalDestroy(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    DestroyHandler<DownloadHandler>(self.GetScriptingObject());
}

ScriptingBool DownloadHandler_Get_Custom_PropIsDone(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    DownloadHandler* handler = Live(self, kDownloadDestroyed);
    return handler != nullptr && handler->IsDone();
}

MonoArray* DownloadHandlerBuffer_CUSTOM_InternalGetData(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    DownloadHandler* handler = Live(self, kDownloadDestroyed);
    return handler != nullptr ? ByteArray(handler->GetBytes(), handler->GetLength()) : nullptr;
}

MonoString* DownloadHandlerBuffer_CUSTOM_InternalGetText(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    DownloadHandler* handler = Live(self, kDownloadDestroyed);
    if (handler == nullptr)
        return nullptr;
    // The text ends at the first zero byte; bytes that are not UTF-8 give "".
    const char* bytes = reinterpret_cast<const char*>(handler->GetBytes());
    const size_t length = bytes != nullptr ? strnlen(bytes, handler->GetLength()) : 0;
    MonoString* text = scripting_string_new(bytes != nullptr ? bytes : "", unsigned(length));
    return text != nullptr ? text : scripting_string_new("");
}

void DownloadHandlerScript_CUSTOM_InternalSetPreallocatedBuffer(ScriptingObjectWithIntPtrField<DownloadHandler> self, MonoArray* buffer)
{
    DownloadHandler* handler = Live(self, "DownloadHandlerScript has already been destroyed");
    if (handler != nullptr)
        static_cast<DownloadHandlerScript*>(handler)->SetPreallocatedBuffer(buffer);
}

MonoObject* DownloadHandlerTexture_CUSTOM_InternalGetTexture(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    DownloadHandler* handler = Live(self, "DownloadHandlerTexture has already been destroyed");
    if (handler == nullptr)
        return nullptr;
    if (!handler->IsDone())
    {
        Scripting::SetPendingInvalidOperationException("Texture has not yet finished downloading");
        return nullptr;
    }
    Texture2D* texture = static_cast<DownloadHandlerTexture*>(handler)->GetTexture();
    return texture != nullptr ? Scripting::ScriptingWrapperFor(texture) : nullptr;
}

MonoArray* DownloadHandlerTexture_CUSTOM_InternalGetData(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    DownloadHandler* handler = Live(self, "DownloadHandlerTexture has already been destroyed");
    return handler != nullptr ? ByteArray(handler->GetBytes(), handler->GetLength()) : nullptr;
}

MonoObject* DownloadHandlerAssetBundle_Get_Custom_PropAssetBundle(ScriptingObjectWithIntPtrField<DownloadHandler> self)
{
    DownloadHandler* handler = Live(self, "DownloadHandlerAssetBundle has already been destroyed");
    if (handler == nullptr)
        return nullptr;
    AssetBundle* bundle = static_cast<DownloadHandlerAssetBundle*>(handler)->GetAssetBundle();
    return bundle != nullptr ? Scripting::ScriptingWrapperFor(bundle) : nullptr;
}

// --- Web requests

void VezodWebRequest_CUSTOM_InternalCreate(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = VezodWebRequestManager::CreateVezodWebRequest();
    if (request == nullptr)
    {
        ErrorString("Unable to initialize VezodWebRequest");
        return;
    }
    self.SetPtr(request);
}

void VezodWebRequest_CUSTOM_InternalDestroy(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    VezodWebRequest* request = self.GetPtr();
    if (request == nullptr)
        return;
    self.SetPtr(nullptr);
    request->Abort();
    request->Release();
}

MonoObject* VezodWebRequest_CUSTOM_InternalBegin(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent; cannot begin sending the request again");
    if (request == nullptr)
        return nullptr;
    // The operation exists before the job, so a fast job finds it to resume.
    VezodWebRequestAsyncOperation* operation = new VezodWebRequestAsyncOperation(request);
    request->Send();
    ScriptingManager* manager = GetScriptingManagerPtr();
    return Bindings::WrapAsyncOperation(operation, manager != nullptr ? manager->GetCommonClasses().asyncOperation : nullptr);
}

void VezodWebRequest_CUSTOM_InternalAbort(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    if (VezodWebRequest* request = Request(self))
        request->Abort();
}

void VezodWebRequest_CUSTOM_InternalSetMethod(ScriptingObjectWithIntPtrField<VezodWebRequest> self, int methodType)
{
    if (VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent and its request method can no longer be altered"))
        request->SetMethod(methodType);
}

void VezodWebRequest_CUSTOM_InternalSetCustomMethod(ScriptingObjectWithIntPtrField<VezodWebRequest> self, ICallString customMethodName)
{
    if (VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent and its request method can no longer be altered"))
        request->SetCustomMethod(customMethodName.AsUTF8());
}

int VezodWebRequest_CUSTOM_InternalGetMethod(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr ? request->GetMethod() : 0;
}

MonoString* VezodWebRequest_CUSTOM_InternalGetCustomMethod(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr ? scripting_string_new(request->GetCustomMethod()) : nullptr;
}

int VezodWebRequest_CUSTOM_InternalGetError(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->GetState() == VezodWebRequest::kStateError ? request->GetResult() : 0;
}

MonoString* VezodWebRequest_Get_Custom_PropError(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    if (request == nullptr || request->GetState() != VezodWebRequest::kStateError)
        return nullptr;
    const char* message = GetWebErrorString(request->GetResult());
    return scripting_string_new(message != nullptr ? message : "");
}

ScriptingBool VezodWebRequest_Get_Custom_PropUseHttpContinue(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->GetUseHttpContinue();
}

void VezodWebRequest_Set_Custom_PropUseHttpContinue(ScriptingObjectWithIntPtrField<VezodWebRequest> self, ScriptingBool value)
{
    if (VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent and its 100-Continue setting cannot be altered"))
        request->SetUseHttpContinue(value != 0);
}

MonoString* VezodWebRequest_CUSTOM_InternalGetUrl(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr ? scripting_string_new(request->GetUrl()) : nullptr;
}

void VezodWebRequest_CUSTOM_InternalSetUrl(ScriptingObjectWithIntPtrField<VezodWebRequest> self, ICallString url)
{
    if (VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent and its URL cannot be altered"))
        request->SetUrl(url.AsUTF8());
}

int64_t VezodWebRequest_Get_Custom_PropResponseCode(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    if (request == nullptr || !request->IsDone())
        return -1;
    const ResponseHelper* response = request->GetLastResponse();
    return response != nullptr ? response->status.GetStatusCode() : 0;
}

float VezodWebRequest_Get_Custom_PropUploadProgress(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    if (request == nullptr)
        return 0.0f;
    UploadHandler* handler = request->GetUploadHandler();
    return Progress(*request, handler != nullptr, handler != nullptr ? handler->GetProgress() : 0.0f);
}

ScriptingBool VezodWebRequest_Get_Custom_PropIsModifiable(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->IsModifiable();
}

ScriptingBool VezodWebRequest_Get_Custom_PropIsDone(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->IsDone();
}

ScriptingBool VezodWebRequest_Get_Custom_PropIsError(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->GetState() == VezodWebRequest::kStateError;
}

float VezodWebRequest_Get_Custom_PropDownloadProgress(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    if (request == nullptr)
        return 0.0f;
    DownloadHandler* handler = request->GetDownloadHandler();
    return Progress(*request, handler != nullptr, handler != nullptr ? handler->GetProgress() : 0.0f);
}

uint64_t VezodWebRequest_Get_Custom_PropUploadedBytes(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->GetUploadHandler() != nullptr ? request->GetUploadHandler()->GetBytesSent() : 0;
}

uint64_t VezodWebRequest_Get_Custom_PropDownloadedBytes(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->GetDownloadHandler() != nullptr ? request->GetDownloadHandler()->GetReceivedBytes() : 0;
}

int VezodWebRequest_Get_Custom_PropRedirectLimit(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr ? int(request->GetRedirectLimit()) : 0;
}

void VezodWebRequest_Set_Custom_PropRedirectLimit(ScriptingObjectWithIntPtrField<VezodWebRequest> self, int value)
{
    VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent and its redirect limit cannot be altered");
    if (request == nullptr)
        return;
    if (value > kMaxRedirectLimit)
    {
        Scripting::SetPendingArgumentException("Cannot set a redirect limit higher than 128 redirects");
        return;
    }
    RaiseForCode(request->SetRedirectLimit(unsigned(value)));
}

ScriptingBool VezodWebRequest_Get_Custom_PropChunkedTransfer(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr && request->GetChunkedTransfer();
}

void VezodWebRequest_Set_Custom_PropChunkedTransfer(ScriptingObjectWithIntPtrField<VezodWebRequest> self, ScriptingBool value)
{
    if (VezodWebRequest* request =
            Modifiable(self, "VezodWebRequest has already been sent and its chunked transfer encoding setting cannot be altered"))
        request->SetChunkedTransfer(value != 0);
}

MonoString* VezodWebRequest_CUSTOM_GetRequestHeader(ScriptingObjectWithIntPtrField<VezodWebRequest> self, ICallString name)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr ? StringOrNull(request->GetRequestHeaders().Get(name.AsUTF8())) : nullptr;
}

void VezodWebRequest_CUSTOM_InternalSetRequestHeader(ScriptingObjectWithIntPtrField<VezodWebRequest> self, ICallString name, ICallString value)
{
    if (VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent and its request headers cannot be altered"))
        RaiseForCode(request->SetRequestHeader(name.AsUTF8(), value.AsUTF8()));
}

MonoString* VezodWebRequest_CUSTOM_GetResponseHeader(ScriptingObjectWithIntPtrField<VezodWebRequest> self, ICallString name)
{
    VezodWebRequest* request = Request(self);
    if (request == nullptr || !request->IsDone() || request->GetLastResponse() == nullptr)
        return nullptr;
    return StringOrNull(request->GetLastResponse()->headers.Get(name.AsUTF8()));
}

MonoArray* VezodWebRequest_CUSTOM_InternalGetResponseHeaderKeys(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    if (request == nullptr || !request->IsDone())
        return nullptr;
    const ResponseHelper* response = request->GetLastResponse();
    if (response == nullptr || response->headers.IsEmpty())
        return nullptr;
    const HeaderHelper::HeaderMap& headers = response->headers.GetHeaders();
    MonoArray* keys = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), headers.size());
    intptr_t index = 0;
    for (const auto& header : headers)
    {
        MonoString* key = scripting_string_new(header.first.data(), unsigned(header.first.size()));
        mono_array_setref(keys, index, key);
        ++index;
    }
    return keys;
}

MonoObject* VezodWebRequest_Get_Custom_PropUploadHandler(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr ? WrapperOf(request->GetUploadHandler(), kUploadDestroyed) : nullptr;
}

void VezodWebRequest_Set_Custom_PropUploadHandler(ScriptingObjectWithIntPtrField<VezodWebRequest> self,
                                                  ScriptingObjectWithIntPtrField<UploadHandler> value)
{
    if (VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent; cannot modify the upload handler"))
        request->SetUploadHandler(value.GetScriptingObject() != nullptr ? value.GetPtr() : nullptr);
}

MonoObject* VezodWebRequest_Get_Custom_PropDownloadHandler(ScriptingObjectWithIntPtrField<VezodWebRequest> self)
{
    VezodWebRequest* request = Request(self);
    return request != nullptr ? WrapperOf(request->GetDownloadHandler(), kDownloadDestroyed) : nullptr;
}

void VezodWebRequest_Set_Custom_PropDownloadHandler(ScriptingObjectWithIntPtrField<VezodWebRequest> self,
                                                    ScriptingObjectWithIntPtrField<DownloadHandler> value)
{
    if (VezodWebRequest* request = Modifiable(self, "VezodWebRequest has already been sent; cannot modify the download handler"))
        request->SetDownloadHandler(value.GetScriptingObject() != nullptr ? value.GetPtr() : nullptr);
}
