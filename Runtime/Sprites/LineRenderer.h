// The line renderer (class 120): a polyline of positions, in world space or
// in the local space of its transform, drawn as a camera-facing strip whose
// width and colour run from a start value at the first position to an end
// value at the last. The strip is built anew for every camera that draws it;
// lines take no part in batching. Visible exactly with two or more positions.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Sprites/LineBuilder.h"

class LineRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    LineRenderer(MemLabelId label, ObjectCreationMode mode);
    ~LineRenderer() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // A negative count logs an error and counts as 0; a count past what one
    // strip chunk holds logs an error and is cut to it.
    void SetVertexCount(int count);
    void SetPosition(int index, const Vector3f& position);
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetWidth(float startWidth, float endWidth);
    void SetColors(const ColorRGBA32& start, const ColorRGBA32& end);

    const LineParameters& GetParameters() const { return m_Parameters; }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }

    static void InitializeClass();

protected:
    void ThreadedCleanup() {}

private:
    bool m_UseWorldSpace = true;
    LineParameters m_Parameters;
    dynamic_array<Vector3f> m_Positions;
};

// What the line and trail renderers share when they draw: the strip of the
// points (at most kMaxLinePoints are taken) built for the current camera into
// a dynamic chunk and drawn with the camera-to-world matrix. box receives the
// points as the builder grows it. False when nothing was drawn (no current
// camera, fewer than 2 points, a refused chunk).
bool DrawLineStrip(LineParameters& parameters, const Vector3f* points, uint32_t count, MinMaxAABB& box, const MaterialPropertyBlock* customProperties,
                   const ChannelAssigns& channels);
