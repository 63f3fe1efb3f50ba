/*
 * Replays a recorded command stream on the graphics device. ExecuteCommandBuffer walks the packed
 * bytes, reading a kind, its fixed-size record and, for mesh and procedural draws, a property
 * block behind it. The stream holds instance IDs, name indices and pass numbers, which the helpers
 * turn into live objects during replay, so a draw whose material has gone is skipped and the rest
 * still runs. Temporary textures obtained by one command are found by later ones through
 * m_TempRTs, so the get has to come before the use. Bound targets and the stencil switch are saved
 * first and put back last.
 */
#include "Runtime/Renderers/CommandBuffers/RenderingCommandBuffer.h"

#include <cstring>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/CameraServices.h"
#include "Runtime/GraphicsDevice/Helpers/DrawUtil.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/GraphicsDevice/Properties/PropertySheet.h"
#include "Runtime/GraphicsDevice/Properties/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderState.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"

namespace
{
// Property entries lie in the stream as raw bytes of this struct, so whatever records them has to
// use the same layout.
const size_t kPropertyBytes = sizeof(MaterialPropertyBlock::Property);
// Types 1 to 14 name a built-in target. Type 0 means the reference is a temporary texture name or
// an instance ID.
const int kMaxBuiltinType = 14;
// Log flags: the warning goes with a texture that is not there at replay, the error with a bad
// value in the stream.
const int kWarningMode = 512;
const int kErrorMode = 256;

// Unaligned-safe field reads over a record.
struct RecordReader
{
    // Moves forward with every read, so the order of the Get calls is the record layout and
    // swapping two of them corrupts both fields. Nothing is bounds-checked here:
    // ExecuteCommandBuffer tests the record size before it makes a reader. After the last field it
    // points at the property block, if there is one.
    const char* at;
    template<class T>
    T Get()
    {
        // A copy instead of a pointer cast, because an 8-byte field such as a callback pointer may
        // start on a 4-byte boundary. T has to be trivially copyable.
        T value;
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    Matrix4x4f GetMatrix()
    {
        // Sixteen floats, 64 bytes, copied in the matrix's own memory order.
        Matrix4x4f value;
        std::memcpy(value.GetPtr(), at, 64);
        at += 64;
        return value;
    }
    RenderTextureParam GetTarget()
    {
        // A target takes 12 bytes: instance ID, type, name index.
        RenderTextureParam param;
        param.instanceID = Get<int32_t>();
        param.type = Get<int32_t>();
        param.nameID = Get<int32_t>();
        return param;
    }
};

// Rounds up to a multiple of four: 13 becomes 16 & ~3 = 16, while 12 becomes 15 & ~3 = 12 and
// stays put.
size_t AlignUp4(size_t value)
{
    return (value + 3) & ~size_t(3);
}

::Object* ResolveObject(int instanceID)
{
    // ID 0 stands for no object and is not looked up.
    if (instanceID == 0)
        return nullptr;
    // Objects already in memory are found first; the persistent manager is asked only when that
    // fails.
    if (::Object* object = ::Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

// The class test runs before the static_cast, so an ID that now belongs to another kind of object
// gives null, just like an ID that resolves to nothing. T and classID have to agree, as nothing
// else ties them together.
template<class T>
T* ResolveAs(int instanceID, int classID)
{
    ::Object* object = ResolveObject(instanceID);
    return object != nullptr && object->IsDerivedFrom(classID) ? static_cast<T*>(object) : nullptr;
}

// Rebuilds a property name from its recorded index without a string lookup. Index -1 means no
// name, which GetAndCheckRT tests for.
Rizuzev::FastPropertyName NameOf(int index)
{
    Rizuzev::FastPropertyName name;
    name.index = index;
    return name;
}

// The callers log this and leave their switch case, so one bad pass index costs that draw and not
// the rest of the buffer.
void LogInvalidPass(int pass, const char* command)
{
    LogRepeatingStringWithFlags(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, command).c_str(), kErrorMode);
}

// Pass p alone, or every pass for -1; false for a pass out of range.
bool PassRange(int pass, int passCount, int& first, int& end)
{
    // The result is a half-open range: with three passes, -1 gives 0 to 3 and pass 2 gives 2 to 3.
    // With no passes, -1 succeeds with an empty range and pass 0 is refused.
    if (pass == -1)
    {
        first = 0;
        end = passCount;
        return true;
    }
    if (pass < -1 || pass >= passCount)
        return false;
    first = pass;
    end = pass + 1;
    return true;
}

// The recorded block as a view over the stream (empty when not recorded).
MaterialPropertyBlock ReadPropertyBlock(const char* at, int propertyCount, int valueCount, size_t& bytes)
{
    // Zeroed before the early return, so that the caller steps over nothing when no block was
    // recorded. Both counts must be positive for a block to be read.
    bytes = 0;
    if (propertyCount <= 0 || valueCount <= 0)
        return MaterialPropertyBlock();
    // All property entries come first, then all floats. Two properties with eight floats take 2 *
    // kPropertyBytes + 32 bytes.
    bytes = size_t(propertyCount) * kPropertyBytes + size_t(valueCount) * sizeof(float);
    MaterialPropertyBlock block;
    // Copied, as the stream is only 4-byte aligned and the block's arrays want their own storage.
    dynamic_array<MaterialPropertyBlock::Property> entries(kMemTempAlloc);
    // Left uninitialized because the copy on the next line overwrites every entry.
    entries.resize_uninitialized(size_t(propertyCount));
    std::memcpy(entries.data(), at, size_t(propertyCount) * kPropertyBytes);
    dynamic_array<float> values(kMemTempAlloc);
    values.resize_uninitialized(size_t(valueCount));
    std::memcpy(values.data(), at + size_t(propertyCount) * kPropertyBytes, size_t(valueCount) * sizeof(float));
    MaterialPropertyBlock view(entries.data(), entries.size(), values.data(), values.size());
    // The view's storage dies with this frame: append makes the block own a copy.
    block.Append(view);
    return block;
}

// What was bound before the first command. Textures are kept beside the surface handles because
// SetActive takes both when the targets are bound again.
struct SavedTargets
{
    int count = 0;
    RenderTexture* textures[RenderingCommandBuffer::kMaxColorTargets] = {};
    RenderSurfaceHandle colors[RenderingCommandBuffer::kMaxColorTargets];
    RenderSurfaceHandle depth;
    int face = -1;
};
}  // namespace

// The texture argument is both input and output: the caller puts in what the instance ID resolved
// to, and it is kept only for type 0 without a name. A temporary name or a built-in type replaces
// it. True does not promise a texture, since a null one stands for the screen; false tells the
// caller to skip its command.
bool RenderingCommandBuffer::GetAndCheckRT(int type, Rizuzev::FastPropertyName name, const char* commandName, RenderTexture** texture) const
{
    // Scripts pass the type as a number: one that names no built-in target
    // must not fall through to the instance ID (a null target is the screen).
    if (type != 0 && (type < 1 || type > kMaxBuiltinType))
    {
        LogRepeatingStringWithFlags(
            Format("CommandBuffer: built-in render texture type %i is not one of 1 to 14 while executing %s (%s)", type, m_Name.c_str(), commandName)
                .c_str(),
            kErrorMode);
        return false;
    }
    if (type == 0)
    {
        // No name either, so the caller's texture stands, even when it is null.
        if (name.index == -1)
            return true;
        // An entry whose texture is null counts as not found.
        const int index = FindTempRTIndex(name);
        if (index >= 0 && m_TempRTs[size_t(index)].texture != nullptr)
        {
            *texture = m_TempRTs[size_t(index)].texture;
            return true;
        }
        *texture = nullptr;
        LogRepeatingStringWithFlags(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)", name.GetName(),
                                           m_Name.c_str(), commandName)
                                        .c_str(),
                                    kWarningMode);
        // Returning false keeps the command from taking the null texture for the screen.
        return false;
    }
    // Built-in targets belong to the current camera; without one the lookup gives null.
    Camera* camera = GetRenderManager().GetCurrentCamera();
    *texture = camera != nullptr ? camera->GetBuiltinRenderTexture(type) : nullptr;
    // Types 1 and 2 are accepted with a null texture, and the caller then uses the back buffer.
    // Another type, 5 for example, has to yield a texture, or it is logged and refused.
    if (*texture != nullptr || type == 1 || type == 2)
        return true;
    LogRepeatingStringWithFlags(
        Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type, m_Name.c_str(), commandName).c_str(),
        kWarningMode);
    return false;
}

// --- Replay

void RenderingCommandBuffer::ExecuteCommandBuffer(Rizuzev::ShaderPassContext& context)
{
    // An empty buffer or a missing device leaves before any state is touched.
    if (m_Commands.m_Used == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = *GetGfxDevice();
    // Stays in scope for the whole replay, during which the draw commands set object matrices.
    DeviceMVPMatricesState savedMatrices(device);
    SavedTargets saved;
    // Capped so that the loop below stays inside the fixed arrays.
    saved.count = std::min(device.GetActiveRenderTargetCount(), int(kMaxColorTargets));
    for (int i = 0; i < saved.count; ++i)
    {
        saved.textures[i] = device.GetActiveRenderTextures()[i];
        saved.colors[i] = device.GetActiveRenderColorSurface(i);
    }
    saved.depth = device.GetActiveRenderDepthSurface();
    saved.face = device.GetActiveCubeFace();
    // A global switch, forced on for the replay. Nothing below returns early, even a broken stream
    // only leaves the loop, so the restore at the end is reached. A return added in between would
    // leave the switch on.
    const bool savedStencil = Rizuzev::g_GlobalAllowShaderStencil;
    Rizuzev::g_GlobalAllowShaderStencil = true;
    Rizuzev::PropertySheet& globals = context.GetProperties();

    // Set by the commands that bind other targets, so a buffer without them causes no rebinding at
    // the end.
    bool targetsChanged = false;
    // The count serves as "no command yet" and appears only in the error message.
    int previous = kRenderCommandCount;
    size_t position = 0;
    const size_t used = m_Commands.m_Used;
    while (position < used)
    {
        // Each kind starts on a 4-byte boundary: after a record ending at byte 18 the next kind is
        // read at 20.
        position = AlignUp4(position);
        // Fewer than four bytes left cannot hold a kind, so the replay ends quietly.
        if (position + 4 > used)
            break;
        int32_t kind;
        std::memcpy(&kind, m_Commands.m_Data + position, 4);
        position += 4;
        // The range test has to come first because kind indexes kRecordSizes. A record may end
        // exactly at the used size. An unknown kind has no known length, so the next command
        // cannot be found and the replay stops.
        if (kind < 0 || kind >= kRenderCommandCount || position + kRecordSizes[kind] > used)
        {
            LogRepeatingStringWithFlags(
                Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", kind, previous, m_Name.c_str()).c_str(), kErrorMode);
            break;
        }
        RecordReader reader{m_Commands.m_Data + position};
        // Moved past the record before the switch, so each case can break at any point and the
        // next command is still found. Only the cases with a property block advance it further.
        position += kRecordSizes[kind];
        switch (kind)
        {
            case kRenderCommand_DrawRenderer:
            {
                // Both object IDs are 32 bits wide, submesh and pass 16 bits each.
                const int rendererID = reader.Get<int32_t>();
                const int materialID = reader.Get<int32_t>();
                const int submesh = reader.Get<int16_t>();
                const int pass = reader.Get<int16_t>();
                Vezod::Material* material = ResolveAs<Vezod::Material>(materialID, kMaterialClassID);
                Renderer* renderer = ResolveAs<Renderer>(rendererID, kRendererClassID);
                // An object destroyed since recording, or a material without a shader, drops this
                // draw without a message.
                if (material == nullptr || renderer == nullptr || material->GetShader() == nullptr)
                    break;
                // The matrix is read from the renderer at replay, so the draw follows where the
                // object is now, not where it was when recorded.
                const TransformInfo& info = renderer->GetTransformInfo();
                SetupObjectMatrix(info.worldMatrix, info.transformType);
                int first, end;
                if (!PassRange(pass, material->GetPassCount(), first, end))
                {
                    LogInvalidPass(pass, "DrawRenderer");
                    break;
                }
                // The pass is set right before its draw. When SetPassSlow gives no channels, that
                // pass is left out and the next is tried.
                for (int p = first; p < end; ++p)
                    if (const ChannelAssigns* channels = material->SetPassSlow(p, context, 0, true))
                        renderer->Render(renderer->GetSubsetIndex(submesh), *channels);
                break;
            }
            case kRenderCommand_DrawMesh:
            {
                // A mesh has no transform of its own, so its matrix travels in the record.
                const Matrix4x4f matrix = reader.GetMatrix();
                const int meshID = reader.Get<int32_t>();
                const int materialID = reader.Get<int32_t>();
                const int submesh = reader.Get<int16_t>();
                const int pass = reader.Get<int16_t>();
                const int propertyCount = reader.Get<int32_t>();
                const int valueCount = reader.Get<int32_t>();
                size_t blockBytes = 0;
                MaterialPropertyBlock block = ReadPropertyBlock(reader.at, propertyCount, valueCount, blockBytes);
                if (position + blockBytes > used)
                    blockBytes = used - position;
                // Stepped over before the material and mesh are checked: a skipped draw would
                // otherwise leave the next kind to be read from the middle of the block.
                position += blockBytes;
                Vezod::Material* material = ResolveAs<Vezod::Material>(materialID, kMaterialClassID);
                Mesh* mesh = ResolveAs<Mesh>(meshID, kMeshClassID);
                if (material == nullptr || mesh == nullptr)
                    break;
                SetupObjectMatrix(matrix, kUniformScaleTransform);
                int first, end;
                if (!PassRange(pass, material->GetPassCount(), first, end))
                {
                    LogInvalidPass(pass, "DrawMesh");
                    break;
                }
                for (int p = first; p < end; ++p)
                    if (const ChannelAssigns* channels = material->SetPassSlow(p, context, 0, true))
                    {
                        // Applied after each SetPassSlow, once per pass, and before the draw that
                        // uses it.
                        device.SetMaterialProperties(block);
                        DrawUtil::DrawMeshRaw(*channels, *mesh, submesh);
                    }
                break;
            }
            case kRenderCommand_DrawProcedural:
            case kRenderCommand_DrawProceduralIndirect:
            {
                // Both kinds share one record layout. For the indirect draw, a is a compute buffer
                // ID and b an unsigned argument; the direct draw gets both as plain integers.
                const bool indirect = kind == kRenderCommand_DrawProceduralIndirect;
                const Matrix4x4f matrix = reader.GetMatrix();
                const int materialID = reader.Get<int32_t>();
                // 32 bits here, unlike the 16-bit pass of the renderer and mesh draws.
                const int pass = reader.Get<int32_t>();
                const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(reader.Get<int32_t>());
                const int32_t a = reader.Get<int32_t>();
                const int32_t b = reader.Get<int32_t>();
                const int propertyCount = reader.Get<int32_t>();
                const int valueCount = reader.Get<int32_t>();
                size_t blockBytes = 0;
                MaterialPropertyBlock block = ReadPropertyBlock(reader.at, propertyCount, valueCount, blockBytes);
                if (position + blockBytes > used)
                    blockBytes = used - position;
                // As with meshes, the position leaves the block behind before any check can drop
                // the draw.
                position += blockBytes;
                Vezod::Material* material = ResolveAs<Vezod::Material>(materialID, kMaterialClassID);
                // The topology is a raw number from the stream, so its range is tested before it
                // reaches the device.
                if (material == nullptr || topology < 0 || topology >= kPrimitiveTypeCount)
                    break;
                SetupObjectMatrix(matrix, kUniformScaleTransform);
                int first, end;
                if (!PassRange(pass, material->GetPassCount(), first, end))
                {
                    LogInvalidPass(pass, indirect ? "DrawProceduralIndirect" : "DrawProcedural");
                    break;
                }
                for (int p = first; p < end; ++p)
                    if (material->SetPassSlow(p, context, 0, true) != nullptr)
                    {
                        device.SetMaterialProperties(block);
                        if (indirect)
                            DrawUtil::DrawProceduralIndirect(topology, ComputeBufferID(static_cast<uint32_t>(a)), static_cast<uint32_t>(b));
                        else
                            DrawUtil::DrawProcedural(topology, a, b);
                    }
                break;
            }
            case kRenderCommand_SetRenderTarget:
            {
                const RenderTextureParam target = reader.GetTarget();
                // Resolved first, as GetAndCheckRT keeps this value when the target has neither a
                // built-in type nor a name. If the check fails, the current target stays bound.
                RenderTexture* texture = ResolveAs<RenderTexture>(target.instanceID, kRenderTextureClassID);
                if (GetAndCheckRT(target.type, NameOf(target.nameID), "SetRenderTarget", &texture))
                {
                    RenderTexture::SetActive(texture, 0, kCubeFaceUnknown, 0);
                    targetsChanged = true;
                }
                break;
            }
            case kRenderCommand_SetRenderTargetMulti:
            {
                // The arrays are stored at full length whatever the count, which keeps the record
                // size fixed and the depth target in one place. With a count of 2 the other slots
                // are read and ignored.
                const int count = reader.Get<int32_t>();
                int32_t ids[kMaxColorTargets], types[kMaxColorTargets], names[kMaxColorTargets];
                for (int32_t& id : ids)
                    id = reader.Get<int32_t>();
                for (int32_t& type : types)
                    type = reader.Get<int32_t>();
                for (int32_t& name : names)
                    name = reader.Get<int32_t>();
                const RenderTextureParam depthParam = reader.GetTarget();
                // The count bounds the loop over the fixed arrays, so it is tested before use.
                if (count < 1 || count > kMaxColorTargets)
                    break;
                bool ok = true;
                RenderTexture* textures[kMaxColorTargets] = {};
                RenderSurfaceHandle colors[kMaxColorTargets];
                for (int i = 0; i < count; ++i)
                {
                    RenderTexture* texture = ResolveAs<RenderTexture>(ids[i], kRenderTextureClassID);
                    // The call stands left of && so that it runs even after a failure, and every
                    // bad target gets its message.
                    ok = GetAndCheckRT(types[i], NameOf(names[i]), "SetRenderTarget color buffer", &texture) && ok;
                    // Creation comes before the surface handle is taken from the returned texture.
                    // A null texture takes the back buffer's surface instead.
                    texture = EnsureRenderTextureIsCreated(texture);
                    textures[i] = texture;
                    colors[i] = texture != nullptr ? texture->GetColorSurfaceHandle() : RenderSurfaceHandle(device.GetBackBufferColorSurface());
                }
                RenderTexture* depthTexture = ResolveAs<RenderTexture>(depthParam.instanceID, kRenderTextureClassID);
                ok = GetAndCheckRT(depthParam.type, NameOf(depthParam.nameID), "SetRenderTarget depth buffer", &depthTexture) && ok;
                depthTexture = EnsureRenderTextureIsCreated(depthTexture);
                const RenderSurfaceHandle depth =
                    depthTexture != nullptr ? depthTexture->GetDepthSurfaceHandle() : RenderSurfaceHandle(device.GetBackBufferDepthSurface());
                // All or nothing: one target that fails leaves the previous binding as it was.
                if (ok)
                {
                    RenderTexture::SetActive(count, colors, depth, textures, 0, kCubeFaceUnknown, 0);
                    targetsChanged = true;
                }
                break;
            }
            case kRenderCommand_Blit:
            {
                const RenderTextureParam sourceParam = reader.GetTarget();
                const RenderTextureParam destParam = reader.GetTarget();
                const int materialID = reader.Get<int32_t>();
                const int pass = reader.Get<int16_t>();
                // Starts as null, unlike the destination, because a source may be any texture. A
                // temporary or built-in render texture is tried first, then the instance ID as a
                // plain Texture.
                RenderTexture* sourceRT = nullptr;
                const bool sourceOK = GetAndCheckRT(sourceParam.type, NameOf(sourceParam.nameID), "Blit source", &sourceRT);
                Texture* source = sourceRT;
                if (source == nullptr)
                    source = ResolveAs<Texture>(sourceParam.instanceID, kTextureClassID);
                RenderTexture* destination = ResolveAs<RenderTexture>(destParam.instanceID, kRenderTextureClassID);
                const bool destOK = GetAndCheckRT(destParam.type, NameOf(destParam.nameID), "Blit destination", &destination);
                // Tested only after both lookups, so that a bad source does not hide the message
                // for a bad destination.
                if (!sourceOK || !destOK)
                    break;
                // Without a material, or with one that no longer resolves, the plain copy runs and
                // the pass number is unused.
                if (Vezod::Material* material = ResolveAs<Vezod::Material>(materialID, kMaterialClassID))
                    ImageFilters::Blit(source, destination, material, pass, true, kCubeFaceUnknown);
                else
                    ImageFilters::Blit(source, destination);
                targetsChanged = true;
                break;
            }
            case kRenderCommand_ClearRenderTarget:
            {
                // The record holds color, flags, depth, stencil, while Clear takes the flags
                // first. It clears whatever is bound by now, which may still be the caller's own
                // target.
                ColorRGBAf color;
                color.r = reader.Get<float>();
                color.g = reader.Get<float>();
                color.b = reader.Get<float>();
                color.a = reader.Get<float>();
                const uint32_t flags = reader.Get<uint32_t>();
                const float depth = reader.Get<float>();
                const uint32_t stencil = reader.Get<uint32_t>();
                device.Clear(flags, color, depth, stencil);
                break;
            }
            case kRenderCommand_GetTempRT:
            {
                const int nameID = reader.Get<int32_t>();
                const int width = reader.Get<int32_t>();
                const int height = reader.Get<int32_t>();
                // The color format is recorded before the depth format, the reverse of the order
                // GetTempBuffer takes them in.
                const int format = reader.Get<int32_t>();
                const int depthFormat = reader.Get<int32_t>();
                const int filterMode = reader.Get<int32_t>();
                const int readWrite = reader.Get<int32_t>();
                const int antiAliasing = reader.Get<int32_t>();
                RenderBufferManager* pool = GetRenderBufferManagerPtr();
                RenderTexture* texture =
                    pool != nullptr ? pool->GetTempBuffer(width, height, static_cast<DepthBufferFormat>(depthFormat), static_cast<RenderTextureFormat>(format),
                                                          0, static_cast<RenderTextureReadWrite>(readWrite), antiAliasing)
                                    : nullptr;
                // Nothing the pool could not give is bound or listed.
                if (texture == nullptr)
                    break;
                texture->SetFilterMode(filterMode);
                // The global lets shaders sample the texture by name; the list entry lets later
                // commands bind or release it.
                globals.SetTexture(NameOf(nameID), texture);
                // Asking twice for one name adds a second entry. The list is a member that this
                // function does not empty at the end, so an unreleased entry outlives the call.
                m_TempRTs.push_back(TempRTEntry{NameOf(nameID), texture});
                break;
            }
            case kRenderCommand_ReleaseTempRT:
            {
                const Rizuzev::FastPropertyName name = NameOf(reader.Get<int32_t>());
                const int index = FindTempRTIndex(name);
                // Releasing a name that is not listed does nothing.
                if (index < 0)
                    break;
                // Taken out before the slot is overwritten, since the pool needs it below.
                RenderTexture* texture = m_TempRTs[size_t(index)].texture;
                // The last entry fills the gap, so the order is not kept: removing the first of A,
                // B, C leaves C, B.
                m_TempRTs[size_t(index)] = m_TempRTs.back();
                // Popped before the name is looked up again: if the same name was obtained twice,
                // the remaining entry is found and the global is not cleared.
                m_TempRTs.pop_back();
                // The global must not keep naming a texture the pool may hand to someone else.
                if (FindTempRTIndex(name) < 0)
                    globals.SetTexture(name, nullptr);
                // Handed back last, when the global has been dealt with.
                if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                    pool->ReleaseTempBuffer(texture);
                break;
            }
            case kRenderCommand_SetGlobalFloat:
            {
                // Read in a statement of its own, because C++ does not fix the order in which two
                // Gets in one argument list would run.
                const Rizuzev::FastPropertyName name = NameOf(reader.Get<int32_t>());
                globals.SetFloat(name, reader.Get<float>());
                break;
            }
            case kRenderCommand_SetGlobalVector:
            {
                const Rizuzev::FastPropertyName name = NameOf(reader.Get<int32_t>());
                Vector4f value;
                value.x = reader.Get<float>();
                value.y = reader.Get<float>();
                value.z = reader.Get<float>();
                value.w = reader.Get<float>();
                globals.SetVector(name, value);
                break;
            }
            case kRenderCommand_SetGlobalMatrix:
            {
                const Rizuzev::FastPropertyName name = NameOf(reader.Get<int32_t>());
                globals.SetMatrix(name, reader.GetMatrix());
                break;
            }
            case kRenderCommand_SetGlobalTexture:
            {
                const Rizuzev::FastPropertyName name = NameOf(reader.Get<int32_t>());
                const RenderTextureParam param = reader.GetTarget();
                RenderTexture* texture = ResolveAs<RenderTexture>(param.instanceID, kRenderTextureClassID);
                if (GetAndCheckRT(param.type, NameOf(param.nameID), "SetGlobalTexture", &texture))
                {
                    // A plain texture named by instance ID binds as well.
                    Texture* bound = texture;
                    // Tried only when the reference has no built-in type and no name, so that its
                    // instance ID is all there is to go by.
                    if (bound == nullptr && (param.type < 1 || param.type > kMaxBuiltinType) && param.nameID == -1)
                        bound = ResolveAs<Texture>(param.instanceID, kTextureClassID);
                    // Null is passed on as well, so an ID that resolves to nothing clears the
                    // global.
                    globals.SetTexture(name, bound);
                }
                break;
            }
            case kRenderCommand_IssuePluginEvent:
            {
                // The function pointer is recorded raw, so its size in the record is the
                // platform's pointer size.
                const RenderPluginCallback callback = reader.Get<RenderPluginCallback>();
                const int eventID = reader.Get<int32_t>();
                // The library may have gone since the command was recorded.
                if (IsAddressInLoadedPlugin(reinterpret_cast<const void*>(callback)))
                    device.InsertCustomMarkerCallback(callback, eventID);
                else
                    LogRepeatingStringWithFlags(Format("CommandBuffer: plug-in event callback is not in a loaded native plug-in (%s)", m_Name.c_str()).c_str(),
                                                kErrorMode);
                break;
            }
        }
        previous = kind;
    }

    // With no target bound at the start there is nothing to go back to, and the last binding
    // stays.
    if (targetsChanged && saved.count > 0)
    {
        RenderTexture::SetActive(saved.count, saved.colors, saved.depth, saved.textures, 0, static_cast<CubemapFace>(saved.face), 0);
    }
    Rizuzev::g_GlobalAllowShaderStencil = savedStencil;
}

// Runs the buffers of one event in list order. Each call puts back the targets and stencil switch
// it changed, so the next buffer starts from the caller's. The last two parameters are ignored.
void RenderEventsContext::ExecuteCommandBuffers(int event, Rizuzev::ShaderPassContext& context, void*, const void*) const
{
    // The event indexes m_EventBuffers below, so an out-of-range value has to stop here.
    if (event < 0 || event >= m_EventCount)
        return;
    const dynamic_array<RenderingCommandBuffer*>& list = m_EventBuffers[event];
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->ExecuteCommandBuffer(context);
}

