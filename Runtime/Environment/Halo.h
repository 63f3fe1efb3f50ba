// Halos: soft glowing discs around points of the scene. The halo manager
// keeps one process-wide list of halos (from Halo components and from lights
// whose halo is on) and draws them for every camera as a camera renderable at
// queue 3000: one strip of view-facing eight-triangle fans from one dynamic
// chunk, with the material of "Hidden/Internal-Halo". The halo texture is the
// global "_HaloFalloff" the render settings publish. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// The render manager keeps its cameras by reference and needs the class.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"

namespace Vezod
{
    class Material;
}

// One vertex of the halo strip: position, packed colour, texture coordinate.
struct HaloVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(HaloVertex) == 24, "halo vertices are 24 bytes");

class HaloManager : public Renderable
{
public:
    struct Halo
    {
        explicit Halo(int inHandle);
        Halo(const Vector3f& inPosition, const ColorRGBA32& inColor, float inSize, int inHandle, uint32_t inLayers);

        Vector3f position;
        ColorRGBA32 color;
        float size;
        int handle;
        uint32_t layers;
    };

    // 3120 fans of 21 vertices stay below 65536 vertices.
    static constexpr int kMaxHalos = 3120;
    static const int kVerticesPerHalo = 21;

    // A new halo at the origin; handles keep rising while the list lasts, and
    // never fall back after it empties (a stale handle names no other halo).
    int AddHalo();
    void UpdateHalo(int handle, Vector3f position, ColorRGBA32 color, float size, uint32_t layers, Object* owner);
    void DeleteHalo(int handle, Object* owner);

    void RenderRenderable(const CullResults& results, Rizuzev::ShaderPassContext& context) override;

    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // The strip of the first kMaxHalos halos seen from a camera with that
    // world-to-camera matrix and culling mask; answers the vertices written
    // (21 per drawn halo). linear: colours are converted for a linear-space
    // target; swizzle: colours are packed blue, green, red, alpha.
    int WriteVertices(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool linear, bool swizzle, HaloVertex* out) const;

    // The halo material, made from "Hidden/Internal-Halo" on first need; null
    // while the shader cannot be found.
    static Vezod::Material* GetHaloMaterial();

private:
    std::vector<Halo> m_Halos;
    int m_LastHandle = 0;
};

// Made with the render manager and gone with it; null outside that life.
void InitializeHaloManager();
void CleanupHaloManager();
HaloManager* GetHaloManager();

// The halo component: one halo of its colour and radius at its position.
class Halo : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(Halo, Behaviour)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    Halo(MemLabelId label, ObjectCreationMode mode);
    ~Halo() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ThreadedCleanup() {}
    void TransformChanged();

    static void InitializeClass();
    static void CleanupClass() {}

    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    int GetHandle() const { return m_Handle; }

private:
    void Refresh();

    ColorRGBA32 m_Color;
    float m_Size;
    int m_Handle;
};

// Kept for stored scenes; halos draw for every camera whatever it carries.
class HaloLayer : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)

public:
    HaloLayer(MemLabelId label, ObjectCreationMode mode);
    ~HaloLayer() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void ThreadedCleanup() {}
};

void RegisterClass_Halo();
void RegisterClass_HaloLayer();
