// The lens flare asset (class 121): a list of screen-aligned images cut from
// one flare texture and strung along the line from the flare's place on
// screen through the centre of the view. The flare manager decides which
// flares a camera sees and how bright they are; Flare::Render places, sizes
// and colours every element and draws them all as one batch of quads.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class ChannelAssigns;
class Texture;

// One vertex of a flare quad: position, packed colour, texture coordinate.
struct FlareVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(FlareVertex) == 24, "flare vertices are 24 bytes");

class Flare : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    struct FlareElement
    {
        uint32_t m_ImageIndex = 0;
        float m_Position = 0.0f;
        float m_Size = 0.5f;
        ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
        bool m_UseLightColor = true;
        bool m_Rotate = false;
        bool m_Zoom = true;
        bool m_Fade = true;

        static const char* GetTypeString() { return "FlareElement"; }
        static constexpr bool AllowTransferOptimization() { return false; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    // A cell of the flare texture: [x0, x1] x [y0, y1], origin at the top left.
    struct Cell
    {
        float x0, x1, y0, y1;
    };

    Flare(MemLabelId label, ObjectCreationMode mode);
    ~Flare() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void ThreadedCleanup() {}

    // Draws every element: position in camera space (visible flares have a
    // negative z), the flare's brightness for this camera, its colour, and the
    // channels of the applied flare pass. The caller binds the texture and
    // sets an identity view.
    void Render(Vector3f& position, float brightness, const ColorRGBAf& color, const ChannelAssigns& channels);

    // The quads Render draws, 4 vertices per element, with the fog factor at
    // the flare's depth already known; answers the vertices written.
    int BuildVertices(const Vector3f& position, float brightness, const ColorRGBAf& color, float fogFactor, bool linear, bool swizzle,
                      FlareVertex* out);

    // The cell of image k in a texture layout (negative layouts are layout 0),
    // inset by the half-texel offsets hx, hy.
    static Cell GetCell(int layout, uint32_t imageIndex, float hx, float hy);

    std::vector<FlareElement>& GetElements() { return m_Elements; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

private:
    void CacheHalfTexel();

    std::vector<FlareElement> m_Elements;
    PPtr<Object> m_FlareTexture;
    int m_TextureLayout;
    bool m_UseFog;
    float m_HalfTexelU;  // -1: not computed since the last awake
    float m_HalfTexelV;
};

void RegisterClass_Flare();
