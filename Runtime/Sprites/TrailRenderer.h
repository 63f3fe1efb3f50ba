// The trail renderer (class 96): records its object's world position whenever
// the object has moved at least a minimum distance from the newest point,
// forgets points older than a lifetime, and draws the points newest first,
// starting at the object's current position, as a camera-facing strip whose
// width runs from the start width at the object to the end width at the
// oldest point and whose colour runs through five keys by point index.
// Optionally destroys its game object once the trail has vanished.
#pragma once

#include <deque>

#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Sprites/LineBuilder.h"
#include "Runtime/Sprites/LineStoredForm.h"

class TrailRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    void Reset() override;
    void UpdateRenderer() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    // The transform moved: the next update may record a point.
    void TransformChanged(int changeMask);
    float GetHalfMaxLineWidth() const;

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_LineParameters.startWidth; }
    void SetStartWidth(float width) { m_LineParameters.startWidth = width; }
    float GetEndWidth() const { return m_LineParameters.endWidth; }
    void SetEndWidth(float width) { m_LineParameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const TrailGradient& GetColors() const { return m_Colors; }
    void SetColors(const TrailGradient& colors) { m_Colors = colors; }

    // Newest first.
    size_t GetPointCount() const { return m_Points.size(); }
    const Vector3f& GetPoint(size_t index) const { return m_Points[index].position; }
    bool HadTrail() const { return m_HadTrail; }
    const MinMaxAABB& GetTrailBounds() const { return m_TrailBounds; }

    static void InitializeClass();

protected:
    void ThreadedCleanup() {}

private:
    struct Point
    {
        Vector3f position;
        // Seconds after m_TimeEpoch: a float of the whole game time would
        // lose frame precision after a long run and expire points in bursts.
        float time;
    };

    float RelativeTime(double now);

    bool m_PositionDirty = false;
    bool m_HadTrail = false;
    std::deque<Point> m_Points;
    double m_TimeEpoch = 0.0;
    MinMaxAABB m_TrailBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    TrailGradient m_Colors;
    LineParameters m_LineParameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};
