// A canvas renderer (class 222): the component through which a UI element
// hands its mesh, materials, texture, colour and clipping to the canvas above
// it. Setters only record what changed (sync types) and register the renderer
// as dirty with the canvas manager; once a frame, before the canvas builds its
// batches, SyncDirtyElements copies the changed field groups into the
// renderer's instructions in the canvas's store. A renderer owns a main
// instruction and, when asked, a pop instruction drawn after its subtree.
//
// Main thread only. The mesh data the instructions hold is read by the build
// jobs; its reference count changes atomically.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Meshes/Mesh/SubMesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/UI/UIInstructions.h"

class Mesh;
class SharedMeshData;
class Texture;
namespace Vezod
{
class Material;
}

namespace UI
{
class Canvas;

class CanvasRenderer : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(CanvasRenderer, Vezod::Component)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    // Which instructions an operation touches.
    enum SyncFlag
    {
        kSyncFlagNone = 0,
        kSyncFlagMain = 1,
        kSyncFlagPop = 2,
        kSyncFlagBoth = 3
    };
    // The handle AttachToCanvas fills.
    enum InstructionType
    {
        kInstructionMain = 0,
        kInstructionPop = 1
    };
    // What changed since the last sync.
    enum SyncType : uint16_t
    {
        kSyncWorldRect = 0x001,
        kSyncTransform = 0x002,
        kSyncBounds = 0x004,
        kSyncMaterial = 0x008,
        kSyncClipRect = 0x010,
        kSyncVertexPtr = 0x020,
        kSyncColor = 0x040,
        kSyncInheritedAlpha = 0x080,
        kSyncDepth = 0x100,
        kSyncCulling = 0x200,
        kSyncWhileInactive = 0x400,
        kSyncRebatch = 0x800
    };
    typedef dynamic_array<PPtr<Vezod::Material> > MaterialList;

    CanvasRenderer(MemLabelId label, ObjectCreationMode mode);
    ~CanvasRenderer() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // ---- Setters ----
    // A mesh the geometry job cannot read safely (an index past its vertices,
    // a channel in another layout than the job reads) is refused with an error.
    void SetMesh(Mesh* mesh);
    void SetMaterialCount(int count);
    void SetPopMaterialCount(int count);
    void SetMaterial(Vezod::Material* material, int index);
    void SetPopMaterial(Vezod::Material* material, int index);
    bool SetMaterialNoSync(Vezod::Material* material, int index, MaterialList& list);
    Vezod::Material* GetMaterial(int index) const;
    Vezod::Material* GetPopMaterial(int index) const;
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    int GetPopMaterialCount() const { return static_cast<int>(m_PopMaterials.size()); }
    void SetTexture(Texture* texture);
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetShouldCull(bool cull);
    bool GetShouldCull() const { return m_ShouldCull; }
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    bool GetHasRectClipping() const { return m_HasRectClipping; }
    const Rectf& GetClipRect() const { return m_ClipRect; }
    void SetHasPopInstruction(bool hasPop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    void Clear();
    void DirtySyncTypeFlag(uint16_t types);
    void DirtySyncTypeFlagPreservingBatch(uint16_t types);
    void OnCanvasGroupChanged();

    // ---- The canvas link ----
    void AttachToCanvas(Canvas* canvas, InstructionType type);
    void SetNextTransformChangedTriggeredByCanvas() { m_NextTransformChangedTriggeredByCanvas = true; }
    void UpdatePotentialMeshCounts();
    void SyncDirtyElements();
    void OnTransformChanged(int mask);
    SyncFlag GetSyncFlag() const;
    // Called by a canvas that goes away while this renderer still names it.
    void ForgetCanvas() { m_Canvas = nullptr; }

    void SyncDepth(SyncFlag flag);
    void SyncTransform(SyncFlag flag, bool preserveBatch);
    void SyncCulling(SyncFlag flag);
    void SyncVertexPtr(SyncFlag flag);
    void SyncBounds(SyncFlag flag);
    void SyncWorldRect(SyncFlag flag, bool preserveBatch);
    void SyncClipRect(SyncFlag flag, bool preserveBatch);
    void SyncColor(SyncFlag flag);
    void SyncInheritedAlpha(SyncFlag flag);
    void SyncMaterial(SyncFlag flag);

    // ---- State ----
    Canvas* GetCanvas() const { return m_Canvas; }
    bool IsAttached() const { return m_Handle.IsAttached(); }
    uint16_t GetDirtySyncTypes() const { return m_DirtySyncTypes; }
    const CanvasHandle& GetHandle() const { return m_Handle; }
    const CanvasHandle& GetPopHandle() const { return m_PopHandle; }
    // Relative depth: the main instruction's index; absolute depth: its
    // drawing position across nested canvases. -1 while detached.
    int GetRelativeDepth() const { return m_Handle.IsAttached() ? m_Handle.instructionIndex : -1; }
    int GetAbsoluteDepth() const { return m_Handle.IsAttached() ? m_Handle.eventIndex : -1; }
    int32_t GetPotentialVertexCount() const { return m_PotentialVertexCount; }
    int32_t GetPotentialIndexCount() const { return m_PotentialIndexCount; }
    const MinMaxAABB& GetLocalBounds() const { return m_LocalBounds; }
    SharedMeshData* GetMeshData() const { return m_MeshData; }

private:
    // Registers this renderer as dirty with its canvas.
    void RegisterDirty();
    UIInstruction* InstructionOf(const CanvasHandle& handle) const;
    // Flags the instruction's canvas data for rebatch.
    static void FlagRebatch(const CanvasHandle& handle);
    template<class Writer>
    void ForEachSelected(SyncFlag flag, Writer writer);
    void ReleaseMesh();

    ColorRGBAf m_Color;
    SharedMeshData* m_MeshData;
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    MaterialList m_Materials;
    MaterialList m_PopMaterials;
    TextureID m_Texture;
    bool m_TextureIsAlpha8;
    uint16_t m_DirtySyncTypes;
    bool m_ShouldCull;
    bool m_HasRectClipping;
    Rectf m_ClipRect;
    bool m_HasPopInstruction;
    Canvas* m_Canvas;
    int32_t m_PotentialVertexCount;
    int32_t m_PotentialIndexCount;
    bool m_NextTransformChangedTriggeredByCanvas;
    bool m_ReportedOversizedMesh;
    CanvasHandle m_Handle;
    CanvasHandle m_PopHandle;
};

// The instruction writers.
void DoSyncMaterials(UIInstruction& instruction, const CanvasRenderer::MaterialList& materials, const dynamic_array<SubMesh>& submeshes,
                     TextureID texture, bool alphaTexture);
void DoSyncBounds(UIInstruction& instruction, const MinMaxAABB& bounds);
void DoSyncCulling(UIInstruction& instruction, bool cull);
void DoSyncTransform(UIInstruction& instruction, const Matrix4x4f& matrix);
void DoSyncWorldRect(UIInstruction& instruction);
void DoSyncClipping(UIInstruction& instruction, bool clipping, const Rectf& clipRect);
void DoSyncDepth(UIInstruction& instruction, int depth);
void DoSyncVertexPtr(UIInstruction& instruction, const dynamic_array<SubMesh>& submeshes, SharedMeshData* meshData,
                     const CanvasRenderer::MaterialList& materials);
void DoSyncColor(UIInstruction& instruction, const ColorRGBAf& color);
void DoSyncInheritedAlpha(UIInstruction& instruction, float alpha);

// Why a mesh cannot be drawn by a canvas (an empty string when it can): every
// index of the drawn submeshes inside its submesh's vertex range and the mesh,
// and every channel the geometry job reads in the layout it reads.
std::string CheckCanvasMeshData(const SharedMeshData& data);

void RegisterClass_CanvasRenderer();
}  // namespace UI
