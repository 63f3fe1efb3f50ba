// The trail renderer (class 96): records its object's world position whenever
// the object has moved at least a minimum distance from the newest point,
// forgets points older than a lifetime, and draws the points newest first,
// starting at the object's current position, as a camera-facing strip whose
// width runs from the start width at the object to the end width at the
// oldest point and whose colour runs through five keys by point index.
// Optionally destroys its game object once the trail has vanished.
#pragma once

#include <cstdint>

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

    // The points, newest first, in one power-of-two ring. Every update reads
    // the oldest point and writes a newest one: a ring keeps both in one block
    // that is reallocated only when the trail grows or has shrunk to a
    // quarter of it, where a deque allocates and frees a block every few
    // dozen points.
    class PointRing
    {
    public:
        PointRing() = default;
        PointRing(const PointRing&) = delete;
        PointRing& operator=(const PointRing&) = delete;
        ~PointRing();

        uint32_t size() const { return m_Count; }
        bool empty() const { return m_Count == 0; }
        Point& operator[](uint32_t i) { return m_Data[(m_Head - i) & m_Mask]; }
        const Point& operator[](uint32_t i) const { return m_Data[(m_Head - i) & m_Mask]; }
        Point& front() { return m_Data[m_Head]; }
        const Point& front() const { return m_Data[m_Head]; }
        const Point& back() const { return (*this)[m_Count - 1]; }
        void push_front(const Point& point);
        void pop_back();
        void clear() { m_Count = 0; }

    private:
        void Reallocate(uint32_t capacity);

        Point* m_Data = nullptr;
        uint32_t m_Mask = 0;    // capacity - 1 (capacity 0 or a power of two)
        uint32_t m_Head = 0;    // slot of the newest point
        uint32_t m_Count = 0;
    };

    float RelativeTime(double now);

    TrailGradient m_Colors;
    // Before the fields every update reads, so that the widths share their
    // cache lines.
    LineParameters m_LineParameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_PositionDirty = false;
    bool m_HadTrail = false;
    bool m_Autodestruct = false;
    PointRing m_Points;
    double m_TimeEpoch = 0.0;
    MinMaxAABB m_TrailBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
};
