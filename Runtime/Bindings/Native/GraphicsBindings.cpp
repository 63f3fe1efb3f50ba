// VezodEngine.Graphics (meshes drawn now or with the frame's cameras,
// procedural draws, command buffers, blits, render targets, vertex lights),
// VezodEngine.GL (immediate-mode drawing with the pass a script set up last,
// the device's matrices and their script stacks, clears, plug-in events),
// MeshRenderer's additional vertex streams and the static-batching combine.
//
// Everything goes to the main thread's device (the recording client when the
// device is threaded); GetGPUProjectionMatrix alone asks the real device.
#include <cstring>
#include <vector>

#include "Runtime/Bindings/Generated/ExportGraphicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Bindings/Native/RenderBufferCheck.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Helpers/GraphicsHelper.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/GraphicsDevice/Utilities/MatrixStack.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/MeshCombiner.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/ComputeBuffer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

// The pass of the last Material.SetPass (the material bindings keep it).
const ChannelAssigns* GetScriptingCurrentChannels();
// Zero means no pass has been set. CurrentShaderIsSet also refuses an ID that no longer resolves
// to an object, so a shader destroyed after SetPass is caught as well.
int GetScriptingCurrentShaderInstanceID();

namespace
{
// The three stacks are reset, pushed and popped together by the helpers below, so their depths
// stay equal. Code that pushes one of them alone would make a later pop restore matrices from
// different moments.
MatrixStack g_WorldMatrixStack;
MatrixStack g_ViewMatrixStack;
MatrixStack g_ProjectionMatrixStack;

// The pointer parameter is there only to fit the callback signature; the stacks are globals, so
// nothing needs to be passed in.
void ResetMatrixStacks(void*)
{
    g_WorldMatrixStack.Reset();
    g_ViewMatrixStack.Reset();
    g_ProjectionMatrixStack.Reset();
}
// Constructing this static object registers the reset. No second callback is given, so the stacks
// have no matching step at cleanup.
RegisterRuntimeInitializeAndCleanup s_MatrixStacksInitialization(&ResetMatrixStacks, nullptr);

// The device is fetched anew on each call instead of being kept, and it is dereferenced without a
// test. A device therefore has to exist before a binding that draws or changes state is called.
GfxDevice& Device()
{
    return *GetGfxDevice();
}

// Looks among the objects in memory first and only then asks the persistent manager, so a call may
// read an object in. The result can still be null, and callers test for that.
Object* ResolveInstanceID(int instanceID)
{
    // Zero is the "no object" ID throughout these bindings, for instance for the screen in a
    // render buffer, so it ends here without a lookup.
    if (instanceID == 0)
        return nullptr;
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// The cast is guarded by the class ID alone, so T and classID must name the same class. An object
// of another class gives null, the same answer as an ID that resolves to nothing.
template<class T>
T* ResolveAs(int instanceID, int classID)
{
    Object* object = ResolveInstanceID(instanceID);
    return object != nullptr && object->IsDerivedFrom(classID) ? static_cast<T*>(object) : nullptr;
}

// Goes from the wrapper to its instance ID and then through ResolveAs, not through the wrapper's
// cached pointer. A null wrapper is answered here, before its ID would be asked for.
template<class T>
T* WrapperAs(MonoObject* wrapper, int classID)
{
    if (wrapper == nullptr)
        return nullptr;
    return ResolveAs<T>(Scripting::GetInstanceIDFromScriptingWrapper(wrapper), classID);
}

// Shared end of the two Internal_DrawMesh bindings. Nothing is drawn at this point: an
// intermediate renderer is added for the frame's cameras to pick up, and the optional probe anchor
// and property block are then set on it.
void DrawMeshWithRenderer(const Matrix4x4f& matrix, int layer, int submesh, int castShadows, int receiveShadows, int anchor,
                          ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties, ReadOnlyScriptingObjectOfType<Vezod::Material> material,
                          ReadOnlyScriptingObjectOfType<Mesh> mesh, MonoObject* camera)
{
    // The material travels as an instance ID, with 0 for a null wrapper. The wrapper is tested
    // first because the ID is read out of it.
    const int materialID = material.GetScriptingObject() != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(material.GetScriptingObject()) : 0;
    MeshIntermediateRenderer* renderer =
        AddMeshIntermediateRenderer(matrix, mesh.GetPtr(), MaterialReference(materialID), layer, static_cast<uint8_t>(castShadows), receiveShadows != 0,
                                    submesh, WrapperAs<Camera>(camera, kCameraClassID));
    // The request can be turned down and give no renderer, in which case there is nothing to put
    // the remaining settings on.
    if (renderer == nullptr)
        return;
    // Probe usage and anchor are changed together. With an anchor ID of 0 the renderer keeps the
    // usage it was created with.
    if (anchor != 0)
    {
        renderer->SetReflectionProbeUsage(3);
        renderer->SetProbeAnchor(PPtr<Transform>(anchor));
    }
    // Two tests are needed: a script may pass no block at all, or a block object whose native
    // pointer is null. In both cases the renderer stays without a property block.
    if (properties.GetScriptingObject() != nullptr)
        if (SharedMaterialPropertyBlock* block = properties.GetPtr())
            renderer->SetPropertyBlock(*block);
}

// Colour and depth of a render target must both come from render textures or
// both from the screen.
bool CheckBuffersRT(const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth)
{
    // An ID that no longer resolves counts as the screen, just as 0 does. For example, a colour ID
    // of 0 with the ID of a live depth texture ends in the second error below, since the colour
    // would come from the screen.
    const bool colorFromTexture = ResolveInstanceID(color.m_RenderTextureInstanceID) != nullptr;
    const bool depthFromTexture = ResolveInstanceID(depth.m_RenderTextureInstanceID) != nullptr;
    if (colorFromTexture && !depthFromTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth buffer from the screen.");
        return false;
    }
    if (!colorFromTexture && depthFromTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set color buffer from the screen.");
        return false;
    }
    return true;
}

// Makes the buffers current; a surface pointer that is not a live surface of
// its target stands for that target's own surface (or the back buffer's).
void SetRenderTargetScript(int count, const ScriptingRenderBuffer* colors, const ScriptingRenderBuffer& depth, int mip, int face,
                           const int* colorLoad, const int* colorStore, int depthLoad, int depthStore)
{
    GfxDevice& device = Device();
    // The arrays have a fixed size and count is not tested here. Callers must pass at most
    // kMaxColorTargets: the single-target bindings pass 1, and the array ones go through
    // ColorBuffersOf, which raises on more.
    RenderSurfaceHandle colorSurfaces[RenderingCommandBuffer::kMaxColorTargets];
    RenderTexture* textures[RenderingCommandBuffer::kMaxColorTargets] = {};
    for (int i = 0; i < count; ++i)
    {
        RenderTexture* texture = ResolveAs<RenderTexture>(colors[i].m_RenderTextureInstanceID, kRenderTextureClassID);
        // The texture is created before its surfaces are asked for below, as a texture that has
        // not been created yet has no surface to hand out. For the screen the pointer is null and
        // stays so through the rest of the loop.
        texture = EnsureRenderTextureIsCreated(texture);
        textures[i] = texture;
        // The pointer kept by a script may be out of date, so it is only looked up among the live
        // surfaces of that target and not followed directly.
        RenderSurfaceBase* surface = Bindings::FindLiveRenderSurface(colors[i].m_RenderTextureInstanceID, colors[i].m_BufferPtr);
        if (surface == nullptr)
            surface = texture != nullptr ? texture->GetColorSurfaceHandle().object : device.GetBackBufferColorSurface();
        // A null colorLoad means the caller gave no actions, and the surface keeps those it
        // already has. colorLoad and colorStore must be given or left out together, because only
        // the first is tested.
        if (surface != nullptr && colorLoad != nullptr)
        {
            surface->loadAction = static_cast<uint8_t>(colorLoad[i]);
            surface->storeAction = static_cast<uint8_t>(colorStore[i]);
        }
        colorSurfaces[i] = RenderSurfaceHandle(surface);
    }
    // Depth takes the same path as each colour: resolve, create, look up the script's surface,
    // then fall back to the texture's own depth or the back buffer's.
    RenderTexture* depthTexture = EnsureRenderTextureIsCreated(ResolveAs<RenderTexture>(depth.m_RenderTextureInstanceID, kRenderTextureClassID));
    RenderSurfaceBase* depthSurface = Bindings::FindLiveRenderSurface(depth.m_RenderTextureInstanceID, depth.m_BufferPtr);
    if (depthSurface == nullptr)
        depthSurface = depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle().object : device.GetBackBufferDepthSurface();
    // The depth actions are plain integers and cannot say "not given", so the colour pointer
    // decides for them too. The zeros passed by the simple bindings are therefore never written to
    // a surface.
    if (depthSurface != nullptr && colorLoad != nullptr)
    {
        depthSurface->loadAction = static_cast<uint8_t>(depthLoad);
        depthSurface->storeAction = static_cast<uint8_t>(depthStore);
    }
    // Activation is asked for once, after every surface has been resolved and its load and store
    // actions written, so that the actions are already in place when the targets change.
    RenderTexture::SetActive(count, colorSurfaces, RenderSurfaceHandle(depthSurface), textures, mip, static_cast<CubemapFace>(face), 0);
}

// The colour buffers of an array, or an argument error before any element is read.
std::vector<ScriptingRenderBuffer> ColorBuffersOf(MonoArray* array)
{
    // A null array counts as an empty one, and both get the same argument error.
    const size_t count = array != nullptr ? Bindings::ScriptingArrayLength(array) : 0;
    // The raise does not return. The read of element 0 below relies on that, and so do the callers
    // that use colors[0] without a test.
    if (count == 0)
        Scripting::RaiseArgumentException("SetRenderTarget needs at least one color buffer");
    // The limit is the size of the fixed arrays in SetRenderTargetScript, so the two have to
    // change together.
    if (count > size_t(RenderingCommandBuffer::kMaxColorTargets))
        Scripting::RaiseArgumentException("Invalid color buffer count for SetRenderTarget");
    const ScriptingRenderBuffer* first = reinterpret_cast<const ScriptingRenderBuffer*>(mono_array_addr_with_size(array, sizeof(ScriptingRenderBuffer), 0));
    // The elements are copied out, so the steps that follow work on native memory and hold no
    // pointer into the managed array.
    return std::vector<ScriptingRenderBuffer>(first, first + count);
}

// The result has exactly count entries whatever the array's length: missing ones are 0 and surplus
// ones are ignored. With count 3 and an array holding 2 and 1, the result is 2, 1, 0.
std::vector<int> IntsOf(MonoArray* array, size_t count)
{
    std::vector<int> values(count, 0);
    const size_t length = array != nullptr ? Bindings::ScriptingArrayLength(array) : 0;
    // The address of element 0 is taken only when there is an element. For a null or empty array
    // the pointer stays null, and the loop below does not run because length is 0.
    const int* data = length > 0 ? reinterpret_cast<const int*>(mono_array_addr_with_size(array, sizeof(int), 0)) : nullptr;
    for (size_t i = 0; i < count && i < length; ++i)
        values[i] = data[i];
    return values;
}

// Fills a buffer in the form SetRenderTargetScript reads, so a script can keep it and pass it back
// later to restore the target. An ID of 0 stands for the screen.
void WriteActiveBuffer(ScriptingRenderBuffer& result, RenderSurfaceHandle surface)
{
    RenderTexture* active = RenderTexture::GetActive();
    result.m_RenderTextureInstanceID = active != nullptr ? active->GetInstanceID() : 0;
    result.m_BufferPtr = surface.object;
}

// Gate for the two DrawMeshNow bindings, which dereference the current channels and so must call
// this first. A missing pass is logged and the draw skipped; no exception is raised.
bool CurrentShaderIsSet()
{
    const int shader = GetScriptingCurrentShaderInstanceID();
    if (shader != 0 && ResolveInstanceID(shader) != nullptr)
        return true;
    ErrorString("DrawMesh requires material.SetPass before!");
    return false;
}

// Saves the device's matrices and leaves them in force, so a script goes on drawing with the same
// ones until it loads others.
void PushDeviceMatrices()
{
    GfxDevice& device = Device();
    g_ViewMatrixStack.Push(device.GetViewMatrix());
    g_WorldMatrixStack.Push(device.GetWorldMatrix());
    g_ProjectionMatrixStack.Push(device.GetProjectionMatrix());
}

// All three stacks are popped before any is read, so the device receives what each stack gives
// after its pop. Reading first would set matrices from the wrong level.
void PopDeviceMatrices()
{
    g_WorldMatrixStack.Pop();
    g_ViewMatrixStack.Pop();
    g_ProjectionMatrixStack.Pop();
    GfxDevice& device = Device();
    device.SetViewMatrix(g_ViewMatrixStack.GetMatrix());
    device.SetWorldMatrix(g_WorldMatrixStack.GetMatrix());
    device.SetProjectionMatrix(g_ProjectionMatrixStack.GetMatrix());
}
}  // namespace

// --- Graphics: drawing

void Graphics_CUSTOM_Internal_DrawMeshTR(ScriptingDrawMeshTRArguments& arguments, ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties,
                                         ReadOnlyScriptingObjectOfType<Vezod::Material> material, ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                         ReadOnlyScriptingObjectOfType<Camera> camera)
{
    // Position and rotation only, with no scale; a scaled mesh has to come through the matrix
    // variant below. From here on the two bindings share one path.
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f(arguments.position[0], arguments.position[1], arguments.position[2]),
                 Quaternionf(arguments.rotation[0], arguments.rotation[1], arguments.rotation[2], arguments.rotation[3]));
    DrawMeshWithRenderer(matrix, arguments.layer, arguments.submeshIndex, arguments.castShadows, arguments.receiveShadows,
                         arguments.reflectionProbeAnchorInstanceID, properties, material, mesh, camera.GetScriptingObject());
}

void Graphics_CUSTOM_Internal_DrawMeshMatrix(ScriptingDrawMeshMatrixArguments& arguments,
                                             ScriptingObjectWithIntPtrField<SharedMaterialPropertyBlock> properties,
                                             ReadOnlyScriptingObjectOfType<Vezod::Material> material, ReadOnlyScriptingObjectOfType<Mesh> mesh,
                                             ReadOnlyScriptingObjectOfType<Camera> camera)
{
    Matrix4x4f matrix;
    // A byte copy sized by the managed field, so that field must remain an array inside the
    // struct, with its floats in the memory order of Matrix4x4f.
    std::memcpy(matrix.GetPtr(), arguments.matrix, sizeof(arguments.matrix));
    DrawMeshWithRenderer(matrix, arguments.layer, arguments.submeshIndex, arguments.castShadows, arguments.receiveShadows,
                         arguments.reflectionProbeAnchorInstanceID, properties, material, mesh, camera.GetScriptingObject());
}

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1(ReadOnlyScriptingObjectOfType<Mesh> mesh, Vector3f& position, Quaternionf& rotation,
                                                         int materialIndex)
{
    // The pass is tested before the mesh. With neither of them set, a script sees the logged error
    // and not the null exception.
    if (!CurrentShaderIsSet())
        return;
    // The raise leaves the function, so GetReference below is reached only with a mesh present.
    if (mesh.IsNull())
        Scripting::RaiseNullExceptionObject(mesh.GetScriptingObject());
    DrawUtil::DrawMesh(*GetScriptingCurrentChannels(), mesh.GetReference(), position, rotation, materialIndex);
}

// Same checks in the same order as the position and rotation variant; only the way the transform
// is given differs.
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(ReadOnlyScriptingObjectOfType<Mesh> mesh, Matrix4x4f& matrix, int materialIndex)
{
    if (!CurrentShaderIsSet())
        return;
    if (mesh.IsNull())
        Scripting::RaiseNullExceptionObject(mesh.GetScriptingObject());
    DrawUtil::DrawMesh(*GetScriptingCurrentChannels(), mesh.GetReference(), matrix, materialIndex);
}

// Texture and material may be null: nothing is drawn without a texture and
// the GUI material stands in for a missing one.
void Graphics_CUSTOM_DrawTexture(ScriptingDrawTextureArguments& arguments)
{
    // Both rectangles arrive as four floats in the order x, y, width, height, which is the order
    // Rectf takes them in.
    const float* s = arguments.screenRect;
    const float* u = arguments.sourceRect;
    const ColorRGBA32 color(arguments.color[0], arguments.color[1], arguments.color[2], arguments.color[3]);
    // The dynamic casts turn an object of another class into null, so a wrong texture or material
    // is handled just like a missing one.
    DrawGUITexture(Rectf(s[0], s[1], s[2], s[3]), dynamic_cast<Texture*>(Scripting::GetCachedPtrFromScriptingWrapper(arguments.texture)),
                   Rectf(u[0], u[1], u[2], u[3]), arguments.leftBorder, arguments.rightBorder, arguments.topBorder, arguments.bottomBorder, color,
                   dynamic_cast<Vezod::Material*>(Scripting::GetCachedPtrFromScriptingWrapper(arguments.material)));
}

void Graphics_CUSTOM_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // The number comes from a script and is turned into an enum below, so anything outside 0 to
    // kPrimitiveTypeCount - 1 is refused before the cast.
    if (topology < 0 || topology >= kPrimitiveTypeCount)
        Scripting::RaiseArgumentException("Invalid topology for Graphics.DrawProcedural");
    DrawUtil::DrawProcedural(static_cast<GfxPrimitiveType>(topology), vertexCount, instanceCount);
}

void Graphics_CUSTOM_DrawProceduralIndirect(int topology, ScriptingObjectWithIntPtrField<ComputeBuffer> bufferWithArgs, int argsOffset)
{
    // The wrapper is tested before its native pointer is asked for, and the pointer is tested
    // afterwards. Either one being null is logged and skipped, while a bad topology raises an
    // exception.
    ComputeBuffer* buffer = bufferWithArgs.GetScriptingObject() != nullptr ? bufferWithArgs.GetPtr() : nullptr;
    if (buffer == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    if (topology < 0 || topology >= kPrimitiveTypeCount)
        Scripting::RaiseArgumentException("Invalid topology for Graphics.DrawProceduralIndirect");
    DrawUtil::DrawProceduralIndirect(static_cast<GfxPrimitiveType>(topology), buffer->GetBufferID(), static_cast<uint32_t>(argsOffset));
}

void Graphics_CUSTOM_ExecuteCommandBuffer(ScriptingObjectWithIntPtrField<RenderingCommandBuffer> buffer)
{
    // A null wrapper and a wrapper with a null native pointer end in the same exception, because
    // there is nothing to execute in either case.
    RenderingCommandBuffer* commands = buffer.GetScriptingObject() != nullptr ? buffer.GetPtr() : nullptr;
    if (commands == nullptr)
        Scripting::RaiseNullException("GetRef");
    commands->ExecuteCommandBuffer(*Rizuzev::g_SharedPassContext);
    // Temporary render targets are released only after the run, since the commands may draw into
    // them or read from them until the last one has executed.
    commands->ReleaseTempRTs();
}

// --- Graphics: blits

void Graphics_CUSTOM_Blit(ReadOnlyScriptingObjectOfType<Texture> source, ReadOnlyScriptingObjectOfType<RenderTexture> dest)
{
    ImageFilters::Blit(source.GetPtr(), dest.GetPtr());
}

void Graphics_CUSTOM_Internal_BlitMaterial(ReadOnlyScriptingObjectOfType<Texture> source, ReadOnlyScriptingObjectOfType<RenderTexture> dest,
                                           ReadOnlyScriptingObjectOfType<Vezod::Material> mat, int pass, ScriptingBool setRT)
{
    // Only the material is required here. Source and destination are passed on even when null, and
    // a missing material is logged and the blit skipped.
    if (mat.IsNull())
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(source.GetPtr(), dest.GetPtr(), mat.GetPtr(), pass, setRT != 0, kCubeFaceUnknown);
}

void Graphics_CUSTOM_Internal_BlitMultiTap(ReadOnlyScriptingObjectOfType<Texture> source, ReadOnlyScriptingObjectOfType<RenderTexture> dest,
                                           ReadOnlyScriptingObjectOfType<Vezod::Material> mat, MonoArray* offsets)
{
    if (mat.IsNull())
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    if (offsets == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: offsets is null");
        return;
    }
    // An empty offsets array is not an error: the blit is still called, with a count of 0 and a
    // null pointer. Only a null array is refused above.
    const int count = static_cast<int>(Bindings::ScriptingArrayLength(offsets));
    const Vector2f* data = count > 0 ? reinterpret_cast<const Vector2f*>(mono_array_addr_with_size(offsets, sizeof(Vector2f), 0)) : nullptr;
    ImageFilters::BlitMultiTap(source.GetPtr(), dest.GetPtr(), mat.GetPtr(), count, data, kCubeFaceUnknown);
}

// --- Graphics: render targets

void Graphics_CUSTOM_Internal_SetNullRT()
{
    // No texture means the screen, so this leaves the back buffer as the current target.
    RenderTexture::SetActive(nullptr, 0, kCubeFaceUnknown, 0);
}

void Graphics_CUSTOM_Internal_SetRTSimple(ScriptingRenderBuffer& colorBuffer, ScriptingRenderBuffer& depthBuffer, int mip, int face)
{
    // The null action pointers tell SetRenderTargetScript to leave each surface's load and store
    // actions alone; the two zeros after them are not used.
    if (CheckBuffersRT(colorBuffer, depthBuffer))
        SetRenderTargetScript(1, &colorBuffer, depthBuffer, mip, face, nullptr, nullptr, 0, 0);
}

void Graphics_CUSTOM_Internal_SetRTFullSetup(ScriptingRenderBuffer& colorBuffer, ScriptingRenderBuffer& depthBuffer, int mip, int face,
                                             int colorLoadAction, int colorStoreAction, int depthLoadAction, int depthStoreAction)
{
    // With a single target, the addresses of the two by-value action parameters serve as arrays of
    // one element.
    if (CheckBuffersRT(colorBuffer, depthBuffer))
        SetRenderTargetScript(1, &colorBuffer, depthBuffer, mip, face, &colorLoadAction, &colorStoreAction, depthLoadAction, depthStoreAction);
}

void Graphics_CUSTOM_Internal_SetMRTSimple(MonoArray* colorBuffers, ScriptingRenderBuffer& depthBuffer, int mip, int face)
{
    // This comes first because it raises on an empty or overlong array; after it, colors[0] is
    // known to exist.
    const std::vector<ScriptingRenderBuffer> colors = ColorBuffersOf(colorBuffers);
    if (CheckBuffersRT(colors[0], depthBuffer))
        SetRenderTargetScript(static_cast<int>(colors.size()), colors.data(), depthBuffer, mip, face, nullptr, nullptr, 0, 0);
}

void Graphics_CUSTOM_Internal_SetMRTFullSetup(MonoArray* colorBuffers, ScriptingRenderBuffer& depthBuffer, int mip, int face, MonoArray* colorLoadActions,
                                              MonoArray* colorStoreActions, int depthLoadAction, int depthStoreAction)
{
    const std::vector<ScriptingRenderBuffer> colors = ColorBuffersOf(colorBuffers);
    // Sized to the colours, so every target has an entry. A null or short action array becomes
    // zeros that are written to the surfaces, which differs from the simple variant, where the
    // actions are left untouched.
    const std::vector<int> loads = IntsOf(colorLoadActions, colors.size());
    const std::vector<int> stores = IntsOf(colorStoreActions, colors.size());
    if (CheckBuffersRT(colors[0], depthBuffer))
        SetRenderTargetScript(static_cast<int>(colors.size()), colors.data(), depthBuffer, mip, face, loads.data(), stores.data(), depthLoadAction,
                              depthStoreAction);
}

void Graphics_CUSTOM_GetActiveColorBuffer(ScriptingRenderBuffer& res)
{
    // Reports the first colour target only. With several targets set, the others cannot be read
    // back through this binding.
    WriteActiveBuffer(res, Device().GetActiveRenderColorSurface(0));
}

void Graphics_CUSTOM_GetActiveDepthBuffer(ScriptingRenderBuffer& res)
{
    // The depth surface is reported with the same active texture ID as the colour one, so the pair
    // agrees when it is handed back to SetRenderTarget.
    WriteActiveBuffer(res, Device().GetActiveRenderDepthSurface());
}

void Graphics_CUSTOM_ClearRandomWriteTargets()
{
    Device().ClearRandomWriteTargets();
}

void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int index, ScriptingObjectWithIntPtrField<ComputeBuffer> uav)
{
    ComputeBuffer* buffer = uav.GetScriptingObject() != nullptr ? uav.GetPtr() : nullptr;
    // A missing buffer raises an exception here, unlike the texture variant below, which accepts
    // null.
    if (buffer == nullptr)
        Scripting::RaiseNullException("GetRef");
    Device().SetRandomWriteTargetBuffer(index, buffer->GetBufferID());
}

void Graphics_CUSTOM_Internal_SetRandomWriteTargetRT(int index, ReadOnlyScriptingObjectOfType<RenderTexture> uav)
{
    RenderTexture* texture = uav.GetPtr();
    // A null texture is sent as an empty TextureID, so the device call is made for that index in
    // either case.
    Device().SetRandomWriteTargetTexture(index, texture != nullptr ? texture->GetTextureID() : TextureID());
}

void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights)
{
    // A null array is treated as no lights, and SetupVertexLights is still called with the empty
    // list.
    const size_t count = lights != nullptr ? Bindings::ScriptingArrayLength(lights) : 0;
    std::vector<Light*> list(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        MonoObject* element = nullptr;
        // An element that cannot be read, is null or is not a Light leaves a null at its place in
        // the list, so the remaining lights keep their positions.
        if (Bindings::ScriptingClassArrayElement(lights, i, element))
            list[i] = WrapperAs<Light>(element, kLightClassID);
    }
    SetupVertexLights(list);
}

// --- GL

void GL_CUSTOM_Begin(int mode)
{
    GfxPrimitiveType primitive;
    // The numbers are OpenGL's own primitive constants. They are mapped one by one because the
    // engine's enum has its own values, and a mode not listed here is refused.
    switch (mode)
    {
        case 1: primitive = kPrimitiveLines; break;
        case 4: primitive = kPrimitiveTriangles; break;
        case 5: primitive = kPrimitiveTriangleStrip; break;
        case 7: primitive = kPrimitiveQuads; break;
        // The raise does not return, which matters because primitive has no value on this path.
        default: Scripting::RaiseMonoException("Invalid mode for GL.Begin");
    }
    // The channels come from the last SetPass and are read here, so a script has to set its pass
    // before calling Begin.
    Device().ImmediateBegin(primitive, GetScriptingCurrentChannels());
}

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    Device().ImmediateVertex(x, y, z);
}

void GL_CUSTOM_INTERNAL_CALL_Vertex(Vector3f& v)
{
    Device().ImmediateVertex(v.x, v.y, v.z);
}

void GL_CUSTOM_INTERNAL_CALL_Color(ColorRGBAf& c)
{
    Device().ImmediateColor(c.r, c.g, c.b, c.a);
}

void GL_CUSTOM_INTERNAL_CALL_TexCoord(Vector3f& v)
{
    // Sets the coordinate for all texture units at once; the MultiTexCoord bindings below address
    // a single unit.
    Device().ImmediateTexCoordAll(v.x, v.y, v.z);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    // The two-component forms fill the third component with 0.
    Device().ImmediateTexCoordAll(x, y, 0.0f);
}

void GL_CUSTOM_TexCoord3(float x, float y, float z)
{
    Device().ImmediateTexCoordAll(x, y, z);
}

void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y)
{
    Device().ImmediateTexCoord(unit, x, y, 0.0f);
}

void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z)
{
    Device().ImmediateTexCoord(unit, x, y, z);
}

void GL_CUSTOM_INTERNAL_CALL_MultiTexCoord(int unit, Vector3f& v)
{
    Device().ImmediateTexCoord(unit, v.x, v.y, v.z);
}

void GL_CUSTOM_End()
{
    Device().ImmediateEnd();
}

void GL_CUSTOM_LoadOrtho()
{
    // Replaces the device's matrices without saving them. A script that wants the old ones back
    // has to push them before this call and pop them afterwards.
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, Device());
}

void GL_CUSTOM_LoadPixelMatrix()
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    // Without a usable current camera there is no rectangle to build the matrix from, so the
    // matrices stay as they are.
    if (camera == nullptr || ResolveInstanceID(camera->GetInstanceID()) == nullptr)
        return;
    LoadPixelMatrix(camera->GetCameraRect(true), Device(), true, true);
}

void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns edges into a corner and a size. Left 100, right 500, bottom 50 and top 350 become x
    // 100, y 50, width 400 and height 300. With bottom 600 and top 0 the height is -600 and is
    // passed on with its sign.
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), Device(), true, true);
}

void GL_CUSTOM_INTERNAL_CALL_Viewport(Rectf& pixelRect)
{
    SetGLViewport(pixelRect);
}

void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(Matrix4x4f& mat)
{
    Device().SetProjectionMatrix(mat);
}

void GL_CUSTOM_LoadIdentity()
{
    // Only the view matrix is reset; this call sets neither the world nor the projection matrix.
    Device().SetViewMatrix(Matrix4x4f::identity);
}

void GL_CUSTOM_INTERNAL_get_modelview(Matrix4x4f& value)
{
    // Gives world and view combined, while the setter below writes the view matrix alone. The
    // value read equals the view matrix when the world matrix is identity, so reading and writing
    // back is not a neutral step otherwise.
    value = Device().GetWorldViewMatrix();
}

void GL_CUSTOM_INTERNAL_set_modelview(Matrix4x4f& value)
{
    Device().SetViewMatrix(value);
}

void GL_CUSTOM_INTERNAL_CALL_MultMatrix(Matrix4x4f& mat)
{
    // Despite the name, the given matrix replaces the world matrix; it is not multiplied with the
    // one already set.
    Device().SetWorldMatrix(mat);
}

void GL_CUSTOM_PushMatrix()
{
    PushDeviceMatrices();
}

void GL_CUSTOM_PopMatrix()
{
    PopDeviceMatrices();
}

void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(Matrix4x4f& proj, ScriptingBool renderIntoTexture, Matrix4x4f& value)
{
    // The conversion works in place on this copy. Without a real device the script gets its own
    // matrix back unchanged.
    value = proj;
    const bool keepAsIs = gGraphicsCaps.usesGLProjectionConventions;
    // The texture flag counts only when the device does not use GL conventions. With them the call
    // gets true, false whatever renderIntoTexture says; without them it gets false, true for a
    // texture and false, false for the screen.
    if (GfxDevice* real = GetUncheckedRealGfxDevice())
        real->CalculateDeviceProjectionMatrix(value, keepAsIs, !keepAsIs && renderIntoTexture != 0);
}

ScriptingBool GL_Get_Custom_PropWireframe()
{
    return Bindings::ToScripting(Device().GetWireframe());
}

void GL_Set_Custom_PropWireframe(ScriptingBool value)
{
    Device().SetWireframe(value != 0);
}

ScriptingBool GL_Get_Custom_PropSRGBWrite()
{
    return Bindings::ToScripting(Device().GetSRGBWrite());
}

void GL_Set_Custom_PropSRGBWrite(ScriptingBool value)
{
    Device().SetSRGBWrite(value != 0);
}

ScriptingBool GL_Get_Custom_PropInvertCulling()
{
    // The same device flag is written by the setter below and by GL_CUSTOM_SetRevertBackfacing, so
    // the last call to either decides what is read here.
    return Bindings::ToScripting(Device().GetUserBackfaceMode());
}

void GL_Set_Custom_PropInvertCulling(ScriptingBool value)
{
    Device().SetUserBackfaceMode(value != 0);
}

void GL_CUSTOM_SetRevertBackfacing(ScriptingBool revertBackFaces)
{
    Device().SetUserBackfaceMode(revertBackFaces != 0);
}

void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, ColorRGBAf& backgroundColor, float depth)
{
    uint32_t flags = 0;
    if (clearColor != 0)
        flags |= kGfxClearColor;
    // Stencil has no switch of its own and goes with depth. Clearing depth alone sets both of
    // those flags and leaves colour untouched; with neither argument set, the clear is still
    // called with flags of 0.
    if (clearDepth != 0)
        flags |= kGfxClearDepth | kGfxClearStencil;
    GraphicsHelper::Clear(flags, backgroundColor, depth, 0, *Rizuzev::g_SharedPassContext);
}

void GL_CUSTOM_ClearWithSkybox(ScriptingBool clearDepth, ReadOnlyScriptingObjectOfType<Camera> camera)
{
    // Resolved through the instance ID and checked to be a Camera. A null wrapper or another class
    // ends in the quiet return below.
    Camera* target = WrapperAs<Camera>(camera.GetScriptingObject(), kCameraClassID);
    if (target == nullptr)
        return;
    // The camera's own clear with the sky, colour kept unless depth goes too.
    if (clearDepth != 0)
        target->Clear();
    else
        target->RenderSkybox();
}

void GL_CUSTOM_InvalidateState()
{
    // The matrices are saved around the invalidation because it may drop what the device holds,
    // and the pop sets all three again. The script's stacks end at the depth they had before.
    PushDeviceMatrices();
    Device().InvalidateState();
    PopDeviceMatrices();
}

void GL_CUSTOM_IssuePluginEvent(int eventID)
{
    // The event is inserted through the device, as the draws are, so it takes its place among them
    // and is not raised directly from this call.
    Device().InsertCustomMarker(eventID);
}

void GL_CUSTOM_IssuePluginEventInternal(void* callback, int eventID)
{
    // A script hands over an address: only code of a loaded native plug-in is called.
    if (!IsAddressInLoadedPlugin(callback))
    {
        ErrorString("GL.IssuePluginEvent: the callback is not in a loaded native plug-in");
        return;
    }
    // The address is called as a function that takes one int and returns nothing, so the plug-in's
    // function must have exactly that signature. As it is handed to the device, it need not have
    // run by the time this returns.
    Device().InsertCustomMarkerCallback(reinterpret_cast<void (*)(int)>(callback), eventID);
}

void GL_CUSTOM_RenderTargetBarrier()
{
    Device().RenderTargetBarrier();
}

// --- MeshRenderer

MonoObject* MeshRenderer_Get_Custom_PropAdditionalVertexStreams(ReadOnlyScriptingObjectOfType<Object> self)
{
    Object* object = self.GetPtr();
    // self is typed only as Object, so the class is checked before the static cast. An object that
    // is not a MeshRenderer raises the same null exception as a missing one.
    if (object == nullptr || !object->IsDerivedFrom(kMeshRendererClassID))
        Scripting::RaiseNullExceptionObject(self.GetScriptingObject());
    return Scripting::ScriptingWrapperFor(static_cast<MeshRenderer*>(object)->GetAdditionalVertexStreamsMesh());
}

void MeshRenderer_Set_Custom_PropAdditionalVertexStreams(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Mesh> value)
{
    Object* object = self.GetPtr();
    // Same guard as in the getter: the raise does not return, and the cast below depends on that.
    if (object == nullptr || !object->IsDerivedFrom(kMeshRendererClassID))
        Scripting::RaiseNullExceptionObject(self.GetScriptingObject());
    static_cast<MeshRenderer*>(object)->SetAdditionalVertexStreams(value.GetPtr());
}

// --- StaticBatchingUtility

namespace
{
// The managed records of the combine, read in place (no references inside).
struct ScriptingMeshInstance
{
    // The fields mirror the managed struct byte for byte. None may be moved, resized or dropped,
    // even one the combine below does not read, since every later field would then be read from
    // the wrong offset.
    int meshInstanceID;
    int rendererInstanceID;
    int additionalVertexStreamsMeshInstanceID;
    float transform[16];
    float lightmapScaleOffset[4];
    float realtimeLightmapScaleOffset[4];
};
// Three ints, sixteen floats and two groups of four floats: 12 + 64 + 16 + 16 = 108 bytes. The
// check catches a changed size but not two swapped fields of the same size.
static_assert(sizeof(ScriptingMeshInstance) == 108, "the managed mesh instance");

struct ScriptingSubMeshInstance
{
    int meshInstanceID;
    int vertexOffset;
    int gameObjectInstanceID;
    int subMeshIndex;
    float transform[16];
};
// Four ints and sixteen floats: 16 + 64 = 80 bytes.
static_assert(sizeof(ScriptingSubMeshInstance) == 80, "the managed submesh instance");

// Returns a pointer into the managed array itself, with no copy made, so it must not outlive the
// array. Record has to be exactly as large as the array's element. For a null or empty array,
// count is 0 and the pointer is null.
template<class Record>
const Record* RecordsOf(MonoArray* array, size_t& count)
{
    count = array != nullptr ? Bindings::ScriptingArrayLength(array) : 0;
    return count > 0 ? reinterpret_cast<const Record*>(mono_array_addr_with_size(array, sizeof(Record), 0)) : nullptr;
}
}  // namespace

// First half of static batching: it builds a new mesh from the vertices of all the records and
// returns it. The script then passes that mesh to InternalCombineIndices for the index part.
MonoObject* StaticBatchingUtility_CUSTOM_InternalCombineVertices(MonoArray* meshes, ICallString meshName)
{
    size_t count = 0;
    const ScriptingMeshInstance* records = RecordsOf<ScriptingMeshInstance>(meshes, count);
    // One instance per record at the same index, even when its mesh does not resolve, so a null
    // mesh does not shift the ones after it.
    std::vector<CombineInstance> instances(count);
    for (size_t i = 0; i < count; ++i)
    {
        CombineInstance& instance = instances[i];
        instance.mesh = ResolveAs<Mesh>(records[i].meshInstanceID, kMeshClassID);
        // Zero stands for no additional streams and resolves to null.
        instance.additionalVertexStreams = ResolveAs<Mesh>(records[i].additionalVertexStreamsMeshInstanceID, kMeshClassID);
        std::memcpy(instance.transform.GetPtr(), records[i].transform, sizeof(records[i].transform));
        instance.lightmapScaleOffset = Vector4f(records[i].lightmapScaleOffset[0], records[i].lightmapScaleOffset[1], records[i].lightmapScaleOffset[2],
                                                records[i].lightmapScaleOffset[3]);
        instance.realtimeLightmapScaleOffset =
            Vector4f(records[i].realtimeLightmapScaleOffset[0], records[i].realtimeLightmapScaleOffset[1], records[i].realtimeLightmapScaleOffset[2],
                     records[i].realtimeLightmapScaleOffset[3]);
    }
    // A mesh made in code is produced, reset and awakened in this order before anything is put in
    // it, so the combine below works on a fully set up object.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Held in a local so that the character pointer passed to the combine stays valid for the
    // whole call.
    const std::string name = meshName.AsUTF8();
    CombineMeshVerticesForStaticBatching(instances.data(), instances.size(), name.c_str(), *mesh, true);
    return Scripting::ScriptingWrapperFor(mesh);
}

// Second half of static batching: it fills in the indices of the mesh built by
// InternalCombineVertices, so it must run after that call and on the mesh it returned.
void StaticBatchingUtility_CUSTOM_InternalCombineIndices(MonoArray* submeshes, ReadOnlyScriptingObjectOfType<Mesh> combinedMesh)
{
    // The combined mesh is required. The raise does not return, so GetReference below has a mesh
    // to refer to.
    if (combinedMesh.IsNull())
        Scripting::RaiseNullExceptionObject(combinedMesh.GetScriptingObject());
    size_t count = 0;
    const ScriptingSubMeshInstance* records = RecordsOf<ScriptingSubMeshInstance>(submeshes, count);
    std::vector<CombineInstance> instances(count);
    for (size_t i = 0; i < count; ++i)
    {
        CombineInstance& instance = instances[i];
        instance.mesh = ResolveAs<Mesh>(records[i].meshInstanceID, kMeshClassID);
        // The offset is taken from the record and not worked out here, so it has to agree with the
        // order in which the vertices were combined. Instance fields not set in this loop keep
        // their CombineInstance defaults.
        instance.vertexOffset = records[i].vertexOffset;
        instance.subMeshIndex = records[i].subMeshIndex;
        std::memcpy(instance.transform.GetPtr(), records[i].transform, sizeof(records[i].transform));
    }
    Mesh& mesh = combinedMesh.GetReference();
    CombineMeshIndicesForStaticBatching(instances.data(), instances.size(), mesh, false, true);
    // Both flags are changed after the indices have been combined and before AwakeFromLoad, so
    // that they are already in force when the mesh is set up again with its new indices.
    mesh.SetIsReadable(false);
    mesh.SetKeepIndices(true);
    mesh.AwakeFromLoad(kDefaultAwakeFromLoad);
}
