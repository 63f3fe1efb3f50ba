// A list of rendering commands recorded ahead of time (by scripts or by the
// engine) and replayed any number of times: at a camera's or light's render
// events, or at once. Commands are packed into one contiguous byte stream,
// each at a 4-byte boundary as an int32 kind followed by its fixed record.
// Objects are recorded by instance ID and looked up again at every replay, so
// a buffer survives the objects it names and holds no references.
//
// Recording and replay run on the main thread; the reference count is atomic
// because attachments, detachments and the script object's release come from
// different owners.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Misc/GrowableBuffer.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Runtime/GraphicsDevice/Device/TextureTypes.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

class MaterialPropertyBlock;
class Mesh;
class Renderer;
class RenderTexture;
namespace Vezod
{
class Material;
}
namespace Rizuzev
{
class ShaderPassContext;
}

enum RenderCommandType : int32_t
{
    kRenderCommand_DrawRenderer = 0,
    kRenderCommand_DrawMesh = 1,
    kRenderCommand_DrawProcedural = 2,
    kRenderCommand_DrawProceduralIndirect = 3,
    kRenderCommand_SetRenderTarget = 4,
    kRenderCommand_SetRenderTargetMulti = 5,
    kRenderCommand_Blit = 6,
    kRenderCommand_ClearRenderTarget = 7,
    kRenderCommand_GetTempRT = 8,
    kRenderCommand_ReleaseTempRT = 9,
    kRenderCommand_SetGlobalFloat = 10,
    kRenderCommand_SetGlobalVector = 11,
    kRenderCommand_SetGlobalMatrix = 12,
    kRenderCommand_SetGlobalTexture = 13,
    kRenderCommand_IssuePluginEvent = 14,
    kRenderCommandCount = 15
};

// A render target of a command: a built-in type (1..14), else a temporary of
// the buffer by property name, else a texture object by instance ID.
struct RenderTextureParam
{
    int32_t type = 0;
    int32_t nameID = -1;
    int32_t instanceID = 0;

    static RenderTextureParam Builtin(int type) { return RenderTextureParam{type, -1, 0}; }
    static RenderTextureParam Named(int nameID) { return RenderTextureParam{0, nameID, 0}; }
    static RenderTextureParam Object(int instanceID) { return RenderTextureParam{0, -1, instanceID}; }
};

typedef void (*RenderPluginCallback)(int eventID);

class RenderingCommandBuffer
{
public:
    static const int kMaxColorTargets = 8;
    // Record bytes after the kind word. The plug-in record holds a full
    // pointer on this platform (8 bytes) before the event ID.
    static const size_t kRecordSizes[kRenderCommandCount];

    struct TempRTEntry
    {
        Rizuzev::FastPropertyName name;
        RenderTexture* texture;
    };

    RenderingCommandBuffer();
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // ---- Owners ----
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Drops one owner; the last one destroys and frees the buffer (true then).
    bool Release();
    int GetRefCount() const { return m_RefCount.load(); }

    // ---- Recording (never fails; the stream grows as needed) ----
    void AddDrawRenderer(Renderer* renderer, Vezod::Material* material, int submesh, int pass);
    void AddDrawMesh(const Matrix4x4f& matrix, Mesh* mesh, Vezod::Material* material, int submesh, int pass, const MaterialPropertyBlock* properties);
    void AddDrawProcedural(const Matrix4x4f& matrix, Vezod::Material* material, int pass, GfxPrimitiveType topology, int vertexCount,
                           int instanceCount, const MaterialPropertyBlock* properties);
    void AddDrawProceduralIndirect(const Matrix4x4f& matrix, Vezod::Material* material, int pass, GfxPrimitiveType topology,
                                   ComputeBufferID bufferWithArgs, int argsOffset, const MaterialPropertyBlock* properties);
    void AddSetRenderTarget(const RenderTextureParam& target);
    // count 1..8 (callers refuse others before recording).
    void AddSetRenderTarget(int count, const RenderTextureParam* colors, const RenderTextureParam& depth);
    void AddBlitRenderTarget(const RenderTextureParam& source, const RenderTextureParam& destination, Vezod::Material* material, int pass);
    void AddClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil);
    void AddGetTempRT(Rizuzev::FastPropertyName name, int width, int height, RenderTextureFormat format, DepthBufferFormat depthFormat,
                      int filterMode, RenderTextureReadWrite readWrite, int antiAliasing);
    void AddReleaseTempRT(Rizuzev::FastPropertyName name);
    void AddSetGlobalFloat(Rizuzev::FastPropertyName name, float value);
    void AddSetGlobalVector(Rizuzev::FastPropertyName name, const Vector4f& value);
    void AddSetGlobalMatrix(Rizuzev::FastPropertyName name, const Matrix4x4f& value);
    void AddSetGlobalTexture(Rizuzev::FastPropertyName name, const RenderTextureParam& texture);
    // Only callbacks inside a native plug-in the player loaded are recorded;
    // null and other addresses are refused with a logged error (false).
    bool AddIssuePluginEvent(RenderPluginCallback callback, int eventID);

    // ---- Other operations ----
    void ClearCommands() { m_Commands.m_Used = 0; }
    size_t GetBufferSize() const { return m_Commands.m_Used; }
    const char* GetBufferData() const { return m_Commands.m_Data; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    int FindTempRTIndex(Rizuzev::FastPropertyName name) const;
    RenderTexture* FindTempRT(Rizuzev::FastPropertyName name) const;
    size_t GetTempRTCount() const { return m_TempRTs.size(); }
    // Every texture the buffer's own GetTempRT commands took goes back to the pool.
    void ReleaseTempRTs();

    // Resolves a target of a command (see RenderTextureParam); false, with a
    // warning logged once, when it names something that is not there.
    bool GetAndCheckRT(int type, Rizuzev::FastPropertyName name, const char* commandName, RenderTexture** texture) const;
    void ExecuteCommandBuffer(Rizuzev::ShaderPassContext& context);

private:
    // A zeroed record of the kind, 4-byte aligned; its bytes follow the kind word.
    char* AppendCommand(RenderCommandType kind, size_t extraBytes = 0);
    void AppendPropertyBlock(char* countsAt, const MaterialPropertyBlock* properties);

    GrowableBuffer m_Commands;
    dynamic_array<TempRTEntry> m_TempRTs;
    std::string m_Name;
    std::atomic<int> m_RefCount;
};

// The points of a camera's render at which its command buffers run.
enum RenderCameraEventType
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22
};

// The points of a light's shadow rendering at which its command buffers run.
enum RenderLightEventType
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3
};

// A camera's or a light's attached command buffers, a list per render event;
// every listing holds one reference of its buffer.
class RenderEventsContext
{
public:
    static const int kCameraEventCount = 23;
    static const int kLightEventCount = 4;

    explicit RenderEventsContext(int eventCount);
    // Drops no references: owners call RemoveAllCommandBuffers first.
    ~RenderEventsContext();
    RenderEventsContext(const RenderEventsContext&) = delete;
    RenderEventsContext& operator=(const RenderEventsContext&) = delete;

    int GetEventCount() const { return m_EventCount; }
    // Events outside 0..count-1 and null buffers are refused with a logged error.
    bool AddCommandBuffer(int event, RenderingCommandBuffer* buffer);
    // Every listing of the buffer in that event.
    bool RemoveCommandBuffer(int event, RenderingCommandBuffer* buffer);
    bool RemoveCommandBuffers(int event);
    void RemoveAllCommandBuffers();
    // Empty for an event out of range.
    const dynamic_array<RenderingCommandBuffer*>& GetCommandBuffers(int event) const;
    int GetCommandBufferCount() const;
    void ExecuteCommandBuffers(int event, Rizuzev::ShaderPassContext& context, void* profilerInformation, const void* owner) const;
    void ReleaseTempRTs();

private:
    bool CheckEvent(int event) const;

    dynamic_array<RenderingCommandBuffer*>* m_EventBuffers;
    int m_EventCount;
};
