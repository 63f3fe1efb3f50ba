// VezodEngine.Rendering.CommandBuffer (recording only: every call appends to
// the buffer's stream, which cameras, lights and Graphics.ExecuteCommandBuffer
// replay later) and the command-buffer lists of cameras and lights.
//
// The managed CommandBuffer holds one reference to its native buffer through
// its pointer field; every listing at a camera or light event holds one more,
// as does every managed object GetCommandBuffers hands out. Attaching,
// detaching and listing check the event index and the buffer here and raise
// ArgumentException, so the event lists only ever hold live buffers.
#include <cstdint>

#include "Runtime/Bindings/Generated/ExportRenderingCommandBufferBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineCameraBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineLightBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Base/Texture.h"

namespace
{
// GetScriptingObject tells whether the script passed null and GetPtr reads the pointer field. The
// helpers below test the first before they use the second, and a live object may still hold a null
// pointer once ReleaseBuffer has run.
typedef ScriptingObjectWithIntPtrField<RenderingCommandBuffer> BufferHolder;

// A managed identifier of a texture object.
const int kTextureObjectTargetType = 15;

// Resolves the buffer for the recording and state calls. A null managed object and one whose
// pointer was cleared by ReleaseBuffer end in the same null exception. LiveBuffer is the
// counterpart for the event lists and raises ArgumentException instead.
RenderingCommandBuffer& Buffer(const BufferHolder& holder)
{
    RenderingCommandBuffer* buffer = holder.GetScriptingObject() != nullptr ? holder.GetPtr() : nullptr;
    if (buffer == nullptr)
        Scripting::RaiseNullException("GetRef");
    // Relies on the raise above leaving the function: if it ever returned, this would dereference
    // null.
    return *buffer;
}

// Wraps an ID the script already holds. The number is stored unchanged and no name is looked up.
Rizuzev::FastPropertyName PropertyName(int nameID)
{
    Rizuzev::FastPropertyName name;
    name.index = nameID;
    return name;
}

// Turns the managed identifier into the form the stream records. Type 15 with instance ID 1234
// becomes Object(1234) and its nameID is dropped; type 15 with instance ID 0 falls through to the
// plain copy and stays type 15.
RenderTextureParam Target(const MonoRenderTargetIdentifier& identifier)
{
    // A texture object is recorded by its instance ID alone; a null one keeps
    // its type, which the replay refuses rather than taking it as the screen.
    if (identifier.type == kTextureObjectTargetType && identifier.instanceID != 0)
        return RenderTextureParam::Object(identifier.instanceID);
    RenderTextureParam param;
    param.type = identifier.type;
    param.nameID = identifier.nameID;
    param.instanceID = identifier.instanceID;
    return param;
}

// Properties are optional, so a null object or a null pointer inside one yields null here, where
// Buffer would raise.
const MaterialPropertyBlock* PropertyBlock(const ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock>& block)
{
    return block.GetScriptingObject() != nullptr ? block.GetPtr() : nullptr;
}

// Maps a bit count to the nearest format on offer: 0 and negative counts give no depth, 1 to 16
// give the 16-bit format, and everything above gives the 24-bit one, so 24 and 32 end up the same.
int DepthFormatOfBits(int bits)
{
    if (bits <= 0)
        return kDepthFormatNone;
    return bits <= 16 ? kDepthFormat16 : kDepthFormat24;
}

// --- Camera and light event lists

RenderingCommandBuffer& LiveBuffer(const BufferHolder& holder)
{
    // The same lookup as in Buffer, kept apart because a dead buffer is here a bad argument to a
    // camera or light call, not a null self.
    RenderingCommandBuffer* buffer = holder.GetScriptingObject() != nullptr ? holder.GetPtr() : nullptr;
    if (buffer == nullptr)
        Scripting::RaiseArgumentException("The command buffer is null or has been released");
    return *buffer;
}

// The limit comes from the owner's own context, so one check serves cameras and lights. With 5
// events, 0 to 4 pass, while -1 and 5 raise with a message that gives the range 0 to 4.
void CheckEvent(const RenderEventsContext& events, int event, const char* owner)
{
    if (event < 0 || event >= events.GetEventCount())
        Scripting::RaiseArgumentException("Invalid %s event %d (valid events are 0 to %d)", owner, event, events.GetEventCount() - 1);
}

// A new managed CommandBuffer per listed buffer, each holding a reference of its own.
MonoArray* ManagedBuffersOf(const dynamic_array<RenderingCommandBuffer*>& buffers)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().commandBuffer : nullptr;
    // A missing class is logged and the script gets a null array, not an empty one.
    if (klass == nullptr)
    {
        ErrorString("The engine assembly has no CommandBuffer class");
        return nullptr;
    }
    MonoArray* array = Bindings::NewScriptingClassArray(klass, buffers.size());
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        MonoObject* element = Bindings::NewScriptingClassInstance(klass);
        // Tested before AddRef, so a failed allocation takes no reference that nobody would give
        // back. Its slot is left unset and the remaining buffers are still handed out.
        if (element == nullptr)
            continue;
        // The reference is taken before the pointer is stored, because the new object will later
        // give one back through ReleaseBuffer. Without it, that release would use up the reference
        // of the listing or of the script's first object.
        buffers[i]->AddRef();
        BufferHolder{element}.SetPtr(buffers[i]);
        Bindings::SetScriptingClassArrayElement(array, i, element);
    }
    return array;
}

// One overload per owner type lets the templates below serve both cameras and lights. The raise
// must not return, since the reference is taken straight after it.
RenderEventsContext& EventsOf(const ReadOnlyScriptingObjectOfType<Camera>& camera)
{
    if (camera.IsNull())
        Scripting::RaiseNullExceptionObject(camera.GetScriptingObject());
    return camera.GetReference().GetRenderEventsContext();
}

RenderEventsContext& EventsOf(const ReadOnlyScriptingObjectOfType<Light>& light)
{
    if (light.IsNull())
        Scripting::RaiseNullExceptionObject(light.GetScriptingObject());
    return light.GetReference().GetRenderEventsContext();
}

// Checks run in a fixed order: owner, event index, buffer. With several bad arguments the first
// one decides the exception, and nothing is listed until all have passed. The name is used only in
// the error text.
template<class Owner>
void AddToEvent(const Owner& owner, int event, const BufferHolder& buffer, const char* name)
{
    RenderEventsContext& events = EventsOf(owner);
    CheckEvent(events, event, name);
    // No AddRef is made here; the listing's reference is AddCommandBuffer's business.
    events.AddCommandBuffer(event, &LiveBuffer(buffer));
}

// Removal goes by the native pointer, so any managed object that wraps the buffer will do,
// including one from GetCommandBuffers. An object already released raises here even if its buffer
// is still listed; such a listing can still be dropped by clearing the event or all events.
template<class Owner>
void RemoveFromEvent(const Owner& owner, int event, const BufferHolder& buffer, const char* name)
{
    RenderEventsContext& events = EventsOf(owner);
    CheckEvent(events, event, name);
    events.RemoveCommandBuffer(event, &LiveBuffer(buffer));
}

// Needs no buffer, so it also reaches listings whose managed objects have been released.
template<class Owner>
void ClearEvent(const Owner& owner, int event, const char* name)
{
    RenderEventsContext& events = EventsOf(owner);
    CheckEvent(events, event, name);
    events.RemoveCommandBuffers(event);
}

// Each call builds new managed objects, so a script can't find the object it attached by comparing
// references; only the native buffers behind them are the same.
template<class Owner>
MonoArray* BuffersAtEvent(const Owner& owner, int event, const char* name)
{
    RenderEventsContext& events = EventsOf(owner);
    CheckEvent(events, event, name);
    return ManagedBuffersOf(events.GetCommandBuffers(event));
}
}  // namespace

// --- CommandBuffer: lifetime and state

void CommandBuffer_CUSTOM_InitBuffer(BufferHolder self)
{
    // A null object raises here, whereas ReleaseBuffer lets it pass quietly.
    if (self.GetScriptingObject() == nullptr)
        Scripting::RaiseNullException("GetRef");
    // A second call on the same object gives the first buffer back.
    RenderingCommandBuffer* previous = self.GetPtr();
    // No AddRef follows, so the count a new buffer starts with has to cover the managed object's
    // reference, which ReleaseBuffer later gives back. The new pointer is stored before the old
    // buffer is released, so the field never refers to a buffer already given up.
    self.SetPtr(new RenderingCommandBuffer());
    if (previous != nullptr)
        previous->Release();
}

void CommandBuffer_CUSTOM_ReleaseBuffer(BufferHolder self)
{
    // Release is the one CommandBuffer call that accepts a null object without raising.
    if (self.GetScriptingObject() == nullptr)
        return;
    RenderingCommandBuffer* buffer = self.GetPtr();
    // The field is cleared first, so Dispose followed by the finaliser
    // releases once and later calls find no buffer.
    self.SetPtr(nullptr);
    // This gives up one reference, not the buffer as such: while a camera or light event still
    // lists it, the buffer lives on and stays in that list.
    if (buffer != nullptr)
        buffer->Release();
}

MonoString* CommandBuffer_Get_Custom_PropName(BufferHolder self)
{
    return scripting_string_new(Buffer(self).GetName().c_str());
}

void CommandBuffer_Set_Custom_PropName(BufferHolder self, ICallString value)
{
    // The buffer is resolved before the string is converted, so a released buffer raises first.
    RenderingCommandBuffer& buffer = Buffer(self);
    buffer.SetName(value.AsUTF8());
}

int CommandBuffer_Get_Custom_PropSizeInBytes(BufferHolder self)
{
    return static_cast<int>(Buffer(self).GetBufferSize());
}

void CommandBuffer_CUSTOM_Clear(BufferHolder self)
{
    // Drops the recorded commands but touches neither the pointer field nor any listing, so a
    // buffer attached to a camera stays attached and can be recorded anew.
    Buffer(self).ClearCommands();
}

// --- CommandBuffer: draws

void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawMesh(BufferHolder self, ReadOnlyScriptingObjectOfType<Mesh> mesh, Matrix4x4f& matrix,
                                                 ReadOnlyScriptingObjectOfType<Vezod::Material> material, int submeshIndex, int shaderPass,
                                                 ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties)
{
    // The recording takes the matrix ahead of the mesh, the reverse of the managed order.
    Buffer(self).AddDrawMesh(matrix, mesh.GetPtr(), material.GetPtr(), submeshIndex, shaderPass, PropertyBlock(properties));
}

void CommandBuffer_CUSTOM_DrawRenderer(BufferHolder self, MonoObject* renderer, ReadOnlyScriptingObjectOfType<Vezod::Material> material,
                                       int submeshIndex, int shaderPass)
{
    // Resolved first, so a released buffer raises whatever the renderer turns out to be.
    RenderingCommandBuffer& buffer = Buffer(self);
    Object* object = renderer != nullptr ? Bindings::CachedPtrOf(renderer) : nullptr;
    // The renderer arrives as a bare managed object, so its native class is checked before the
    // cast. Null, an object with no native side and an object of another class all become a null
    // renderer.
    Renderer* native = object != nullptr && object->IsDerivedFrom(kRendererClassID) ? static_cast<Renderer*>(object) : nullptr;
    buffer.AddDrawRenderer(native, material.GetPtr(), submeshIndex, shaderPass);
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProcedural(BufferHolder self, Matrix4x4f& matrix, ReadOnlyScriptingObjectOfType<Vezod::Material> material,
                                                       int shaderPass, int topology, int vertexCount, int instanceCount,
                                                       ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties)
{
    // The topology number is cast unchanged, so the managed enumeration and GfxPrimitiveType must
    // keep the same numbering.
    Buffer(self).AddDrawProcedural(matrix, material.GetPtr(), shaderPass, static_cast<GfxPrimitiveType>(topology), vertexCount, instanceCount,
                                   PropertyBlock(properties));
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_DrawProceduralIndirect(BufferHolder self, Matrix4x4f& matrix,
                                                               ReadOnlyScriptingObjectOfType<Vezod::Material> material, int shaderPass,
                                                               int topology, ScriptingObjectWithIntPtrField<ComputeBuffer> bufferWithArgs, int argsOffset,
                                                               ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties)
{
    ComputeBuffer* arguments = bufferWithArgs.GetScriptingObject() != nullptr ? bufferWithArgs.GetPtr() : nullptr;
    // A null or released argument buffer is logged and nothing is recorded. As this comes before
    // Buffer(self), no null exception is raised in that case, even for a released command buffer.
    if (arguments == nullptr)
    {
        ErrorString("CommandBuffer.DrawProceduralIndirect with null buffer");
        return;
    }
    // The recording receives the argument buffer's ID, not its pointer.
    Buffer(self).AddDrawProceduralIndirect(matrix, material.GetPtr(), shaderPass, static_cast<GfxPrimitiveType>(topology), arguments->GetBufferID(),
                                           argsOffset, PropertyBlock(properties));
}

// --- CommandBuffer: targets, temporaries and blits

void CommandBuffer_CUSTOM_SetRenderTarget_Single(BufferHolder self, MonoRenderTargetIdentifier& rt)
{
    Buffer(self).AddSetRenderTarget(Target(rt));
}

void CommandBuffer_CUSTOM_SetRenderTarget_ColDepth(BufferHolder self, MonoRenderTargetIdentifier& color, MonoRenderTargetIdentifier& depth)
{
    // One colour goes through the same array overload as several, with a count of 1.
    const RenderTextureParam colors[1] = {Target(color)};
    Buffer(self).AddSetRenderTarget(1, colors, Target(depth));
}

void CommandBuffer_CUSTOM_SetRenderTarget_Multiple(BufferHolder self, MonoArray* colors, MonoRenderTargetIdentifier& depth)
{
    // A null array counts as length 0 and so meets the same error as an empty one.
    const size_t count = colors != nullptr ? scripting_array_length_safe(colors) : 0;
    // This bound keeps the copy loop inside the fixed array: kMaxColorTargets colours pass, one
    // more is refused. On refusal nothing is recorded, so the stream keeps whatever target was set
    // before.
    if (count < 1 || count > size_t(RenderingCommandBuffer::kMaxColorTargets))
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    // Every slot is first given the placeholder that Blit_Texture uses for a null source, then the
    // first ones are overwritten. With three colours, slots 0 to 2 hold real targets and the rest
    // a defined value instead of leftovers.
    RenderTextureParam targets[RenderingCommandBuffer::kMaxColorTargets];
    for (RenderTextureParam& target : targets)
        target = RenderTextureParam{kTextureObjectTargetType, -1, 0};
    for (size_t i = 0; i < count; ++i)
        targets[i] = Target(Scripting::GetScriptingArrayElement<MonoRenderTargetIdentifier>(colors, intptr_t(i)));
    Buffer(self).AddSetRenderTarget(static_cast<int>(count), targets, Target(depth));
}

void CommandBuffer_CUSTOM_Blit_Texture(BufferHolder self, ReadOnlyScriptingObjectOfType<Texture> source, MonoRenderTargetIdentifier& dest,
                                       ReadOnlyScriptingObjectOfType<Vezod::Material> mat, int pass)
{
    const Texture* texture = source.GetPtr();
    // A null source does not drop the blit: it is recorded as a texture object with no texture
    // behind it.
    const RenderTextureParam from = texture != nullptr ? RenderTextureParam::Object(texture->GetInstanceID())
                                                       : RenderTextureParam{kTextureObjectTargetType, -1, 0};
    Buffer(self).AddBlitRenderTarget(from, Target(dest), mat.GetPtr(), pass);
}

void CommandBuffer_CUSTOM_Blit_Identifier(BufferHolder self, MonoRenderTargetIdentifier& source, MonoRenderTargetIdentifier& dest,
                                          ReadOnlyScriptingObjectOfType<Vezod::Material> mat, int pass)
{
    // A texture object passed as an identifier ends up in the same recorded form as in
    // Blit_Texture, since Target also reduces it to its instance ID.
    Buffer(self).AddBlitRenderTarget(Target(source), Target(dest), mat.GetPtr(), pass);
}

void CommandBuffer_CUSTOM_GetTemporaryRT(BufferHolder self, int nameID, int width, int height, int depthBuffer, int filter, int format,
                                         int readWrite, int antiAliasing)
{
    // The order differs from the managed call: format comes before depth, and depth before filter.
    // Depth is converted from bits, so 24 becomes kDepthFormat24, while format and readWrite are
    // cast as they are and need matching enumerations.
    Buffer(self).AddGetTempRT(PropertyName(nameID), width, height, static_cast<RenderTextureFormat>(format),
                              static_cast<DepthBufferFormat>(DepthFormatOfBits(depthBuffer)), filter, static_cast<RenderTextureReadWrite>(readWrite),
                              antiAliasing);
}

void CommandBuffer_CUSTOM_ReleaseTemporaryRT(BufferHolder self, int nameID)
{
    // The ID must be the one given to GetTemporaryRT, as nothing else here identifies the texture.
    Buffer(self).AddReleaseTempRT(PropertyName(nameID));
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_ClearRenderTarget(BufferHolder self, ScriptingBool clearDepth, ScriptingBool clearColor,
                                                          ColorRGBAf& backgroundColor, float depth)
{
    // Stencil has no switch of its own and follows depth: clearDepth alone gives depth plus
    // stencil, clearColor alone gives only colour. With both off the flags are 0 and the command
    // is still recorded.
    const uint32_t flags = (clearColor ? uint32_t(kGfxClearColor) : 0u) | (clearDepth ? uint32_t(kGfxClearDepth | kGfxClearStencil) : 0u);
    Buffer(self).AddClearRenderTarget(flags, backgroundColor, depth, 0);
}

// --- CommandBuffer: globals and plug-in events

void CommandBuffer_CUSTOM_SetGlobalFloat(BufferHolder self, int nameID, float value)
{
    Buffer(self).AddSetGlobalFloat(PropertyName(nameID), value);
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalVector(BufferHolder self, int nameID, Vector4f& value)
{
    Buffer(self).AddSetGlobalVector(PropertyName(nameID), value);
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalColor(BufferHolder self, int nameID, ColorRGBAf& value)
{
    // Colours have no command of their own. Red, green, blue and alpha become the four vector
    // components in that order, with no colour conversion at this point.
    Buffer(self).AddSetGlobalVector(PropertyName(nameID), Vector4f(value.r, value.g, value.b, value.a));
}

void CommandBuffer_CUSTOM_INTERNAL_CALL_SetGlobalMatrix(BufferHolder self, int nameID, Matrix4x4f& value)
{
    Buffer(self).AddSetGlobalMatrix(PropertyName(nameID), value);
}

void CommandBuffer_CUSTOM_SetGlobalTexture_Impl(BufferHolder self, int nameID, MonoRenderTargetIdentifier& rt)
{
    // Since the value is an identifier, its nameID survives the conversion for types other than a
    // texture object with an instance ID.
    Buffer(self).AddSetGlobalTexture(PropertyName(nameID), Target(rt));
}

// The recording refuses (and logs) any address outside the native plug-ins
// the player loaded, so a script cannot make the replay jump anywhere else.
void CommandBuffer_CUSTOM_IssuePluginEventInternal(BufferHolder self, void* callback, int eventID)
{
    // The cast checks nothing by itself, so the address must keep going through this recording
    // call and not reach the stream another way.
    Buffer(self).AddIssuePluginEvent(reinterpret_cast<RenderPluginCallback>(callback), eventID);
}

// --- Camera

void Camera_CUSTOM_AddCommandBuffer(ReadOnlyScriptingObjectOfType<Camera> self, int evt, BufferHolder buffer)
{
    // The type of self picks the EventsOf overload, and the word "camera" only appears in the
    // error text.
    AddToEvent(self, evt, buffer, "camera");
}

void Camera_CUSTOM_RemoveCommandBuffer(ReadOnlyScriptingObjectOfType<Camera> self, int evt, BufferHolder buffer)
{
    RemoveFromEvent(self, evt, buffer, "camera");
}

void Camera_CUSTOM_RemoveCommandBuffers(ReadOnlyScriptingObjectOfType<Camera> self, int evt)
{
    ClearEvent(self, evt, "camera");
}

void Camera_CUSTOM_RemoveAllCommandBuffers(ReadOnlyScriptingObjectOfType<Camera> self)
{
    // No event index is involved, so the owner is the only thing checked.
    EventsOf(self).RemoveAllCommandBuffers();
}

MonoArray* Camera_CUSTOM_GetCommandBuffers(ReadOnlyScriptingObjectOfType<Camera> self, int evt)
{
    // May be null when the managed class can't be found, as ManagedBuffersOf logs.
    return BuffersAtEvent(self, evt, "camera");
}

int Camera_Get_Custom_PropCommandBufferCount(ReadOnlyScriptingObjectOfType<Camera> self)
{
    return EventsOf(self).GetCommandBufferCount();
}

// --- Light

void Light_CUSTOM_AddCommandBuffer(ReadOnlyScriptingObjectOfType<Light> self, int evt, BufferHolder buffer)
{
    // The index is checked against the light's own event count, so a number valid for a camera
    // need not be valid here.
    AddToEvent(self, evt, buffer, "light");
}

void Light_CUSTOM_RemoveCommandBuffer(ReadOnlyScriptingObjectOfType<Light> self, int evt, BufferHolder buffer)
{
    RemoveFromEvent(self, evt, buffer, "light");
}

void Light_CUSTOM_RemoveCommandBuffers(ReadOnlyScriptingObjectOfType<Light> self, int evt)
{
    ClearEvent(self, evt, "light");
}

void Light_CUSTOM_RemoveAllCommandBuffers(ReadOnlyScriptingObjectOfType<Light> self)
{
    // Takes no command buffer, so listings whose managed objects are gone are cleared too.
    EventsOf(self).RemoveAllCommandBuffers();
}

MonoArray* Light_CUSTOM_GetCommandBuffers(ReadOnlyScriptingObjectOfType<Light> self, int evt)
{
    // The objects returned hold references of their own, so they outlast a later removal from the
    // light.
    return BuffersAtEvent(self, evt, "light");
}

int Light_Get_Custom_PropCommandBufferCount(ReadOnlyScriptingObjectOfType<Light> self)
{
    // Asks the light's whole context and takes no event index; a null light raises instead of
    // giving 0.
    return EventsOf(self).GetCommandBufferCount();
}
