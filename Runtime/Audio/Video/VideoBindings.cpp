// The natives of the movie texture's and webcam texture's internal calls.
// Script sizes (pixel blocks, array lengths) are checked before anything is
// allocated; the managed WebCamDevice is laid out as the runtime reports it.
#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Generated/ExportMovieTextureBindings.h"
#include "Runtime/Audio/Generated/ExportVezodEngineWebCamTextureBindings.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"

using Bindings::Resolve;
using Bindings::ToScripting;

// ---- MovieTexture

void MovieTexture_CUSTOM_INTERNAL_CALL_Play(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    // A null result from Resolve turns the call into a no-op, so no playback method is run without
    // a native movie behind the wrapper.
    if (MovieTexture* movie = Resolve(self))
        movie->Play();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Stop(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    if (MovieTexture* movie = Resolve(self))
        movie->Stop();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Pause(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    if (MovieTexture* movie = Resolve(self))
        movie->Pause();
}

MonoObject* MovieTexture_Get_Custom_PropAudioClip(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    MovieTexture* movie = Resolve(self);
    // Scripts get the clip's managed wrapper instead of a native pointer, and null when the movie
    // itself does not resolve.
    return movie ? Scripting::ScriptingWrapperFor(movie->GetMovieAudioClip()) : nullptr;
}

ScriptingBool MovieTexture_Get_Custom_PropLoop(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    MovieTexture* movie = Resolve(self);
    // The && stops at a null movie, so a wrapper without a native object reads as false; the same
    // pattern serves the other flags below.
    return ToScripting(movie && movie->GetLoop());
}

void MovieTexture_Set_Custom_PropLoop(ReadOnlyScriptingObjectOfType<MovieTexture> self, ScriptingBool value)
{
    // A ScriptingBool is a number, and the comparison with 0 folds every nonzero value to true
    // before it reaches the movie.
    if (MovieTexture* movie = Resolve(self))
        movie->SetLoop(value != 0);
}

ScriptingBool MovieTexture_Get_Custom_PropIsPlaying(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    MovieTexture* movie = Resolve(self);
    return ToScripting(movie && movie->IsMoviePlaying());
}

ScriptingBool MovieTexture_Get_Custom_PropIsReadyToPlay(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    MovieTexture* movie = Resolve(self);
    return ToScripting(movie && movie->ReadyToPlay());
}

float MovieTexture_Get_Custom_PropDuration(ReadOnlyScriptingObjectOfType<MovieTexture> self)
{
    MovieTexture* movie = Resolve(self);
    // A duration of 0 also stands for a movie that did not resolve.
    return movie ? movie->GetMovieDuration() : 0.0f;
}

// ---- WebCamTexture

namespace
{
// A null native pointer and an object of an unrelated class both come out of the dynamic_cast as
// null, and both leave a null exception pending. The function still returns in that case, so a
// caller has to test the result and fall back to a neutral value or do nothing.
BaseWebCamTexture* ResolveCam(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    // A provider's texture is a BaseWebCamTexture of its own class.
    Object* object = Bindings::CachedPtrOf(self.GetScriptingObject());
    BaseWebCamTexture* texture = dynamic_cast<BaseWebCamTexture*>(object);
    if (texture == nullptr)
        Bindings::SetPendingNullExceptionObject();
    return texture;
}

// The largest pixel block a script may ask for (a 16384 x 16384 image).
const int64_t kMaxPixelBlock = int64_t(16384) * 16384;
}  // namespace

void WebCamTexture_CUSTOM_Internal_CreateWebCamTexture(ScriptingObjectOfType<WebCamTexture> self, ICallString device, int requestedWidth,
                                                       int requestedHeight, int requestedFPS)
{
    std::string name = device.AsUTF8();
    BaseWebCamTexture* texture = nullptr;
    // The texture stays null when the name is not registered, when its factory is null and when
    // the factory returns null. All three cases fall through to the plain webcam texture below.
    if (IsWebCamDeviceRegistered(name))
        texture = CreateWebCamTexture(name);
    // A provider that makes no texture gets a plain webcam texture.
    if (texture == nullptr)
        texture = static_cast<WebCamTexture*>(Object::Produce(kWebCamTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Nothing has been connected to the script object yet, so leaving here keeps it as it was.
    if (texture == nullptr)
        return;
    texture->Reset();
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetRequestedWidth(requestedWidth);
    texture->SetRequestedHeight(requestedHeight);
    // The rate arrives as an int but is stored as a float, because the script property below can
    // set fractions.
    texture->SetRequestedFPS(float(requestedFPS));
    // With no name stored, GetDevice answers with the first listed camera. Storing that answer
    // ties the texture to this camera by name, so a later change in the order of the list does not
    // switch it to another one.
    if (name.empty())
        name = texture->GetDevice();
    texture->SetDevice(name);
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Play(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    // Play is virtual, so a texture made by a provider's factory can run its own version through
    // this same call.
    if (BaseWebCamTexture* texture = ResolveCam(self))
        texture->Play();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Pause(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    if (BaseWebCamTexture* texture = ResolveCam(self))
        texture->Pause();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Stop(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    if (BaseWebCamTexture* texture = ResolveCam(self))
        texture->Stop();
}

ScriptingBool WebCamTexture_Get_Custom_PropIsPlaying(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    return ToScripting(texture && texture->IsPlaying());
}

MonoString* WebCamTexture_Get_Custom_PropDeviceName(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    // This may differ from the stored name: while none is stored, GetDevice lists the cameras and
    // reports the first. A null string is returned just for a texture that did not resolve.
    return texture ? scripting_string_new(texture->GetDevice()) : nullptr;
}

void WebCamTexture_Set_Custom_PropDeviceName(ReadOnlyScriptingObjectOfType<WebCamTexture> self, ICallString value)
{
    // This only stores the name. A WebCamTexture looks it up in Play while no capture exists, so a
    // running one keeps its camera until it is stopped and played again.
    if (BaseWebCamTexture* texture = ResolveCam(self))
        texture->SetDevice(value.AsUTF8());
}

float WebCamTexture_Get_Custom_PropRequestedFPS(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    return texture ? texture->GetRequestedFPS() : 0.0f;
}

void WebCamTexture_Set_Custom_PropRequestedFPS(ReadOnlyScriptingObjectOfType<WebCamTexture> self, float value)
{
    // Like the requested sizes, the rate is read when a WebCamTexture opens its capture; changing
    // it during capture has no effect until Stop and the next Play.
    if (BaseWebCamTexture* texture = ResolveCam(self))
        texture->SetRequestedFPS(value);
}

int WebCamTexture_Get_Custom_PropRequestedWidth(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    return texture ? texture->GetRequestedWidth() : 0;
}

void WebCamTexture_Set_Custom_PropRequestedWidth(ReadOnlyScriptingObjectOfType<WebCamTexture> self, int value)
{
    if (BaseWebCamTexture* texture = ResolveCam(self))
        texture->SetRequestedWidth(value);
}

int WebCamTexture_Get_Custom_PropRequestedHeight(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    return texture ? texture->GetRequestedHeight() : 0;
}

void WebCamTexture_Set_Custom_PropRequestedHeight(ReadOnlyScriptingObjectOfType<WebCamTexture> self, int value)
{
    // A WebCamTexture keeps this value for scripts to read back, but chooses its capture size by
    // the requested width alone.
    if (BaseWebCamTexture* texture = ResolveCam(self))
        texture->SetRequestedHeight(value);
}

MonoArray* WebCamTexture_Get_Custom_PropDevices()
{
    WebCamDeviceList list(kMemWebCam);
    // This call must come first, because it clears the list; the registered providers are then
    // appended behind the physical cameras. In the other order the providers would be lost.
    WebCamTexture::GetDeviceNames(list, true);
    GetRegisteredWebCamDevices(list);
    MonoClass* klass = GetScriptingManager().GetCommonClasses().webCamDevice;
    if (klass == nullptr)
        return nullptr;
    // The element's size and fields as the runtime lays the structure out.
    uint32_t alignment = 0;
    const int elementSize = mono_class_value_size(klass, &alignment);
    MonoClassField* nameField = mono_class_get_field_from_name(klass, "m_Name");
    MonoClassField* flagsField = mono_class_get_field_from_name(klass, "m_Flags");
    if (nameField == nullptr || flagsField == nullptr)
        return nullptr;
    // Mono counts field offsets from the start of a boxed object, header included, while array
    // elements of a value type have no header. With a 16 byte header, a field reported at 16 lies
    // at byte 0 of the element and one at 24 lies at byte 8.
    const int nameOffset = int(mono_field_get_offset(nameField)) - int(sizeof(MonoObject));
    const int flagsOffset = int(mono_field_get_offset(flagsField)) - int(sizeof(MonoObject));
    MonoArray* array = scripting_array_new(klass, elementSize, list.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        char* element = scripting_array_element_ptr(array, intptr_t(i), elementSize);
        // The name is a managed reference stored into a heap array, so it goes through the write
        // barrier to keep the garbage collector informed. The flags are a plain int, for which a
        // byte copy is enough.
        mono_gc_wbarrier_generic_store(element + nameOffset, reinterpret_cast<MonoObject*>(scripting_string_new(list[i].name)));
        std::memcpy(element + flagsOffset, &list[i].flags, sizeof(int));
    }
    return array;
}

void WebCamTexture_CUSTOM_GetPixel(ReadOnlyScriptingObjectOfType<WebCamTexture> self, int x, int y, ColorRGBAf& value)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    // The result is always written: transparent black stands for a texture that did not resolve,
    // as GetPixel itself returns for one that is not running.
    value = texture ? texture->GetPixel(x, y) : ColorRGBAf(0, 0, 0, 0);
}

MonoArray* WebCamTexture_CUSTOM_GetPixels(ReadOnlyScriptingObjectOfType<WebCamTexture> self, int x, int y, int blockWidth, int blockHeight)
{
    // The sizes are checked before the array is made: two negative sizes
    // would otherwise multiply into a large count.
    MonoClass* colorClass = GetScriptingManager().GetCommonClasses().color;
    // Zero is let through: it gives a count of 0 and an empty array, without the error message.
    if (blockWidth < 0 || blockHeight < 0)
    {
        ErrorString("Width and height must be positive");
        return scripting_array_new(colorClass, sizeof(ColorRGBAf), 0);
    }
    // Both factors are widened before the multiplication. In 32 bits, 65536 x 65536 would wrap to
    // 0 and pass the limit; here it is 4294967296 and is refused.
    const int64_t count = int64_t(blockWidth) * int64_t(blockHeight);
    // The limit applies to the product and not to each side: 32768 x 8192 is exactly 268435456
    // pixels and still passes.
    if (count > kMaxPixelBlock)
    {
        ErrorString(Format("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, int(16384)).c_str());
        return scripting_array_new(colorClass, sizeof(ColorRGBAf), 0);
    }
    MonoArray* array = scripting_array_new(colorClass, sizeof(ColorRGBAf), uintptr_t(count));
    BaseWebCamTexture* texture = ResolveCam(self);
    // Without pixels there is no element 0 to take the address of, hence the test of the count. If
    // the texture is missing or not running, the array is returned without being filled.
    if (texture != nullptr && array != nullptr && count > 0)
        texture->GetPixels(x, y, blockWidth, blockHeight, reinterpret_cast<ColorRGBAf*>(scripting_array_element_ptr(array, 0, sizeof(ColorRGBAf))));
    return array;
}

MonoArray* WebCamTexture_CUSTOM_GetPixels32(ReadOnlyScriptingObjectOfType<WebCamTexture> self, MonoArray* colors)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    if (texture == nullptr)
        return nullptr;
    // The length is measured against the texture's current data size, not the requested size,
    // since the whole image is copied.
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const int64_t count = int64_t(width) * height;
    MonoArray* array = colors;
    if (array != nullptr)
    {
        const size_t length = mono_array_length_safe(array);
        // The length must match exactly, as a longer array is refused too. For 640 x 480 the array
        // needs 307200 elements. A matching array is filled in place and returned, which spares
        // scripts an allocation per call.
        if (int64_t(length) != count)
        {
            ErrorString(Format("Input color array length needs to match width * height, but %d != %d * %d", int(length), width, height).c_str());
            return nullptr;
        }
    }
    else
        array = scripting_array_new(GetScriptingManager().GetCommonClasses().color32, sizeof(ColorRGBA32), uintptr_t(count));
    // The size is passed in bytes, four for each RGBA32 pixel: 307200 pixels give 1228800.
    // GetPixels compares it with what the image needs before copying.
    if (array != nullptr && count > 0)
        texture->GetPixels(kTexFormatRGBA32, scripting_array_element_ptr(array, 0, sizeof(ColorRGBA32)), size_t(count) * 4);
    return array;
}

int WebCamTexture_Get_Custom_PropVideoRotationAngle(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    // An angle of 0 is also returned for a texture that did not resolve; the pending exception
    // tells the two apart.
    return texture ? texture->GetVideoRotationAngle() : 0;
}

ScriptingBool WebCamTexture_Get_Custom_PropVideoVerticallyMirrored(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    return ToScripting(texture && texture->IsVideoVerticallyMirrored());
}

ScriptingBool WebCamTexture_Get_Custom_PropDidUpdateThisFrame(ReadOnlyScriptingObjectOfType<WebCamTexture> self)
{
    BaseWebCamTexture* texture = ResolveCam(self);
    // A texture that did not resolve reads as not updated, so a script polling this flag sees no
    // new frame.
    return ToScripting(texture && texture->DidUpdateThisFrame());
}
