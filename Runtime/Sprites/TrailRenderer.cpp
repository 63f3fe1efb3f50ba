/*
 * Keeps a ring of timed world positions and draws it as a strip. A transform message just sets a
 * dirty flag; UpdateRenderer then expires points at the back, may record one at the front and
 * grows the bounds, and Render replaces those bounds with the box of the strip it drew. Point
 * times count from m_TimeEpoch, so RelativeTime has to run before an update compares or adds a
 * time.
 */
#include "Runtime/Sprites/TrailRenderer.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Sprites/LineRenderer.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TrailRenderer, kObjectClassFlagsNone)

void RegisterClass_TrailRenderer()
{
    RegisterInitializeClassCallback(kTrailRendererClassID, &TrailRenderer::RegisterClass, &TrailRenderer::InitializeClass, nullptr, nullptr);
}
static CoreClassRegistration s_TrailRendererRegistration(kTrailRendererClassID, RegisterClass_TrailRenderer);

namespace
{
// Point times are rebased once they lie this far past their epoch, which
// keeps them within a float's millisecond range however long the game runs.
constexpr double kEpochSpan = 1024.0;

void OnTrailTransformChanged(void* receiver, int, MessageData& data)
{
    // The void pointer stands for an Object, so it is cast back to that type first and then down
    // to the renderer.
    static_cast<TrailRenderer*>(static_cast<Object*>(receiver))->TransformChanged(data.GetInt());
}
}  // namespace

TrailRenderer::PointRing::~PointRing()
{
    if (m_Data != nullptr)
        VEZOD_FREE(kMemRenderer, m_Data);
}

// The capacity must be a power of two, because m_Mask replaces a modulo, and at least m_Count.
void TrailRenderer::PointRing::Reallocate(uint32_t capacity)
{
    Point* data = static_cast<Point*>(VEZOD_MALLOC_ALIGNED(kMemRenderer, sizeof(Point) * capacity, 16));
    // Oldest first from slot 0: the newest lands in slot count - 1.
    for (uint32_t i = 0; i < m_Count; ++i)
        data[i] = (*this)[m_Count - 1 - i];
    if (m_Data != nullptr)
        VEZOD_FREE(kMemRenderer, m_Data);
    m_Data = data;
    m_Mask = capacity - 1;
    // An empty ring parks its head on the last slot, so the next push_front wraps round to slot 0.
    m_Head = m_Count != 0 ? m_Count - 1 : m_Mask;
}

void TrailRenderer::PointRing::push_front(const Point& point)
{
    // Capacity goes 16, 32, 64 and so on. The null test is needed because an unallocated ring has
    // mask 0 and would pass for one with a free slot. The point must not refer into the ring,
    // since growing frees the old block.
    if (m_Data == nullptr || m_Count == m_Mask + 1)
        Reallocate(m_Data == nullptr ? 16 : 2 * (m_Mask + 1));
    m_Head = (m_Head + 1) & m_Mask;
    m_Data[m_Head] = point;
    ++m_Count;
}

// The ring must not be empty, or the unsigned count wraps. Shrinking halves the block at a quarter
// full: 128 slots with 32 points left become 64, which leaves room before the next growth.
void TrailRenderer::PointRing::pop_back()
{
    --m_Count;
    // A trail that was long once gives its memory back as it shortens.
    if (m_Mask + 1 > 64 && m_Count <= (m_Mask + 1) / 4)
        Reallocate((m_Mask + 1) / 2);
}

TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode)
{
    for (ColorRGBA32& key : m_Colors.keys)
        key = ColorRGBA32(255, 255, 255, 255);
    // The last key belongs to the oldest point, so the trail fades out towards its end.
    m_Colors.keys[4].a = 0;
}

TrailRenderer::~TrailRenderer()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    LineStoredForm::TransferTrailFields(transfer, m_Time, m_LineParameters.startWidth, m_LineParameters.endWidth, m_Colors, m_MinVertexDistance,
                                        m_Autodestruct);
    // With autodestruct off the memory of an earlier trail is dropped, so switching it on later
    // waits for a new trail before destroying anything.
    if (transfer.IsReading() && !m_Autodestruct)
        m_HadTrail = false;
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

void TrailRenderer::Reset()
{
    Renderer::Reset();
    // Lets the first update record a point without waiting for a transform message.
    m_PositionDirty = true;
    m_Points.clear();
    for (ColorRGBA32& key : m_Colors.keys)
        key = ColorRGBA32(255, 255, 255, 255);
    m_Colors.keys[4].a = 0;
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
}

void TrailRenderer::TransformChanged(int)
{
    Renderer::TransformChanged();
    m_PositionDirty = true;
}

float TrailRenderer::GetHalfMaxLineWidth() const
{
    return std::max(m_LineParameters.startWidth, m_LineParameters.endWidth) * 0.5f;
}

// Returns now relative to the epoch, moving the epoch when it is too old or the clock ran
// backwards. Ages survive the move: with epoch 0 and now 1025, a point at 1020 becomes -5 and the
// result is 0, still 5 seconds apart.
float TrailRenderer::RelativeTime(double now)
{
    if (m_Points.empty())
        m_TimeEpoch = now;
    else if (now - m_TimeEpoch > kEpochSpan || now < m_TimeEpoch)
    {
        const float shift = static_cast<float>(now - m_TimeEpoch);
        for (uint32_t i = 0; i < m_Points.size(); ++i)
            m_Points[i].time -= shift;
        m_TimeEpoch = now;
    }
    return static_cast<float>(now - m_TimeEpoch);
}

void TrailRenderer::UpdateRenderer()
{
    // The oldest and newest points were last touched a lifetime of frames
    // ago: their loads start now and overlap the renderer's own update.
    if (!m_Points.empty())
    {
        __builtin_prefetch(&m_Points.back());
        __builtin_prefetch(&m_Points.front());
    }
    Renderer::UpdateRenderer();
    TimeManager* time = GetTimeManagerPtr();
    const float now = RelativeTime(time != nullptr ? time->GetCurTime() : 0.0);
    // Points lie in the order they were recorded, so the loop can stop at the first live one. A
    // point exactly m_Time old stays.
    while (!m_Points.empty() && now > m_Points.back().time + m_Time)
        m_Points.pop_back();
    if (m_PositionDirty)
    {
        const Vector3f position = GetTransform().GetPosition();
        if (m_Points.empty() || SqrMagnitude(m_Points.front().position - position) > m_MinVertexDistance * m_MinVertexDistance)
        {
            // Beyond what one strip chunk holds the oldest points go first.
            while (m_Points.size() >= kMaxLinePoints)
                m_Points.pop_back();
            m_Points.push_front(Point{position, now});
        }
        // A point exists here, since an empty ring has just received one. The box can only grow in
        // this step; Render tightens it.
        const Vector3f& newest = m_Points.front().position;
        const float h = GetHalfMaxLineWidth();
        const Vector3f half(h, h, h);
        m_TrailBounds.m_Min = Min(m_TrailBounds.m_Min, newest - half);
        m_TrailBounds.m_Max = Max(m_TrailBounds.m_Max, newest + half);
        BoundsChanged();
    }
    // Two points make a visible trail. Without m_HadTrail an object that has not moved yet would
    // be destroyed at once.
    if (m_Points.size() >= 2)
        m_HadTrail = true;
    else if (m_Autodestruct && m_HadTrail && IsWorldPlaying() && IsAttached())
        DestroyObjectDelayed(&GetGameObject(), -100.0f);
    UpdateManagerState(true);
    m_PositionDirty = false;
}

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    const uint32_t count = static_cast<uint32_t>(m_Points.size());
    if (count < 2)
        return;
    std::vector<Vector3f> heap;
    Vector3f stack[kMaxStackLinePoints];
    Vector3f* points = stack;
    if (count > kMaxStackLinePoints)
    {
        heap.resize(count);
        points = heap.data();
    }
    for (uint32_t i = 0; i < count; ++i)
        points[i] = m_Points[i].position;
    // The strip always starts at the object, even when it moved less than the
    // minimum distance since the newest point.
    points[0] = GetTransform().GetPosition();
    // Lent for the draw call alone and cleared before the early return, so the parameters keep no
    // pointer into m_Colors.
    m_LineParameters.gradientColors = m_Colors.keys;
    MinMaxAABB box;
    const bool drawn = DrawLineStrip(m_LineParameters, points, count, box, m_CustomProperties, channels);
    m_LineParameters.gradientColors = nullptr;
    if (!drawn)
        return;
    // The strip reaches half its width to either side of the points, hence the margin.
    box.Expand(GetHalfMaxLineWidth());
    if (box.m_Min != m_TrailBounds.m_Min || box.m_Max != m_TrailBounds.m_Max)
    {
        m_TrailBounds = box;
        BoundsChanged();
    }
}

void TrailRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransform();
    m_TransformInfo.transformType = transform.CalculateTransformMatrix(m_TransformInfo.worldMatrix);
    // The points are in world space, so the world box comes first and the local box is derived
    // from it.
    m_TransformInfo.worldAABB = AABB(m_TrailBounds.GetCenter(), m_TrailBounds.GetExtent());
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    InverseTransformAABB(m_TransformInfo.worldAABB, position, rotation, m_TransformInfo.localAABB);
}

void TrailRenderer::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kTrailRendererClassID, kTransformChanged, OnTrailTransformChanged, kTransformChanged.parameterClassId);
}
