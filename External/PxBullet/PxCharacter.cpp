// Character controllers: an upright capsule on a kinematic actor, moved by the
// scene's capsule sweeps in three passes.
//
// 1. Up: the positive vertical part of the displacement, plus the step offset
//    when the move has a sideways part.
// 2. Side: collide-and-slide along the horizontal part, at most 10 sweeps. A
//    walkable surface (its normal's up part at least the slope limit's cosine)
//    is slid along as it is, so the capsule climbs it; a steeper one, or one
//    met higher above the feet than the step offset, is slid along as if it
//    were vertical (climbing prevented) and sets the side flag.
// 3. Down: back by what the up pass rose, plus the negative vertical part of
//    the displacement; a surface met sets the down flag.
// When the move ends higher than it started, standing on a surface too steep
// to walk or on one higher above the feet than the step offset, it is made
// again without the step offset, so steep slopes and high steps cannot be
// climbed step by step. The contact offset is kept along each pass's motion,
// so on a slope the capsule rests the offset above it vertically.
//
// Every sweep stops the capsule the contact offset short of what it meets. A
// shape the capsule already touches or overlaps at a sweep's start blocks it
// at once when the sweep goes further in (a capsule standing on the floor, or
// sunk into it, stays there), and not when it leads out, so a capsule pushed
// into something can walk out. Each shape or controller touched is reported
// once per move, after the move.
#include <algorithm>
#include <cmath>
#include <vector>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
constexpr int kMaxSlideIterations = 10;
// Surfaces this far beyond the contact offset still count as touched, so a
// capsule resting at the offset stays grounded despite rounding.
constexpr float kProbe = 0.001f;
// The shape's rotation: the kit's capsule lies along x; the controller stands along y.
const PxQuat kUpright(0.0f, 0.0f, 0.70710678f, 0.70710678f);

class ControllerManager;

class CapsuleController final : public PxCapsuleController
{
public:
    CapsuleController(ControllerManager& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor, PxShape& shape)
        : m_Manager(manager), m_Actor(&actor), m_Shape(&shape), m_Position(desc.position), m_Up(desc.upDirection),
          m_SlopeLimit(desc.slopeLimit), m_ContactOffset(desc.contactOffset), m_StepOffset(desc.stepOffset), m_Radius(desc.radius),
          m_Height(desc.height), m_NonWalkable(desc.nonWalkableMode), m_Report(desc.reportCallback), m_UserData(desc.userData)
    {
    }

    void release() override;
    PxControllerCollisionFlags move(const PxVec3& disp, PxF32 minDist, PxF32 elapsedTime, const PxControllerFilters& filters,
                                    const void* obstacles) override;
    bool setPosition(const PxExtendedVec3& position) override
    {
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
            return false;
        m_Position = position;
        m_Actor->setGlobalPose(PxTransform(Center()), false);
        return true;
    }
    const PxExtendedVec3& getPosition() const override { return m_Position; }
    PxRigidDynamic* getActor() const override { return m_Actor; }
    void setStepOffset(PxF32 offset) override { m_StepOffset = offset; }
    PxF32 getStepOffset() const override { return m_StepOffset; }
    void setContactOffset(PxF32 offset) override
    {
        if (offset > 0.0f)
            m_ContactOffset = offset;
    }
    PxF32 getContactOffset() const override { return m_ContactOffset; }
    void setSlopeLimit(PxF32 slopeLimit) override { m_SlopeLimit = std::max(0.0f, slopeLimit); }
    PxF32 getSlopeLimit() const override { return m_SlopeLimit; }
    void invalidateCache() override {}
    void* getUserData() const override { return m_UserData; }
    bool setRadius(PxF32 radius) override
    {
        if (!(radius > 0.0f) || !std::isfinite(radius))
            return false;
        m_Radius = radius;
        m_Shape->setGeometry(PxCapsuleGeometry(m_Radius, 0.5f * m_Height));
        return true;
    }
    PxF32 getRadius() const override { return m_Radius; }
    bool setHeight(PxF32 height) override
    {
        if (!(height > 0.0f) || !std::isfinite(height))
            return false;
        m_Height = height;
        m_Shape->setGeometry(PxCapsuleGeometry(m_Radius, 0.5f * m_Height));
        return true;
    }
    PxF32 getHeight() const override { return m_Height; }

    void Destroy()
    {
        m_Actor->release();
        delete this;
    }

private:
    friend class MoveFilter;
    struct Hit
    {
        bool found = false;
        float distance = 0.0f;
        PxVec3 normal, position;
        PxShape* shape = nullptr;
        PxRigidActor* actor = nullptr;
    };
    struct Touch
    {
        PxControllerShapeHit hit;
        CapsuleController* other;
    };

    PxVec3 Center() const
    {
        return PxVec3(static_cast<float>(m_Position.x), static_cast<float>(m_Position.y), static_cast<float>(m_Position.z));
    }
    bool Walkable(const PxVec3& normal) const { return normal.dot(m_Up) >= m_SlopeLimit; }
    // One sweep of the capsule at centre along dir, length + the contact offset.
    Hit Sweep(const PxVec3& centre, const PxVec3& dir, float length, const PxControllerFilters& filters);
    // Advances centre along dir by at most length, stopping the contact offset
    // short of a hit; records the touch.
    Hit Advance(PxVec3& centre, const PxVec3& dir, float length, const PxControllerFilters& filters);
    // Three passes from the start; answers the flags and whether the capsule
    // rose onto a surface too steep to walk.
    PxControllerCollisionFlags Passes(PxVec3& centre, const PxVec3& disp, float minDist, bool useStep,
                                      const PxControllerFilters& filters, bool& climbedSteep);
    void Record(const Hit& hit, const PxVec3& dir, float length);

    ControllerManager& m_Manager;
    PxRigidDynamic* m_Actor;
    PxShape* m_Shape;
    PxExtendedVec3 m_Position;
    PxVec3 m_Up;
    float m_SlopeLimit, m_ContactOffset, m_StepOffset, m_Radius, m_Height;
    PxControllerNonWalkableMode::Enum m_NonWalkable;
    PxUserControllerHitReport* m_Report;
    void* m_UserData;
    std::vector<Touch> m_Touches;
};

class ControllerManager final : public PxControllerManager
{
public:
    explicit ControllerManager(PxScene& scene) : m_Scene(scene) {}
    void release() override
    {
        for (CapsuleController* controller : m_Controllers)
            controller->Destroy();
        m_Controllers.clear();
        delete this;
    }
    PxController* createController(const PxCapsuleControllerDesc& desc) override;
    PxU32 getNbControllers() const override { return static_cast<PxU32>(m_Controllers.size()); }
    PxController* getController(PxU32 index) override { return index < m_Controllers.size() ? m_Controllers[index] : nullptr; }
    PxScene& getScene() const override { return m_Scene; }

    void Forget(CapsuleController* controller)
    {
        m_Controllers.erase(std::remove(m_Controllers.begin(), m_Controllers.end(), controller), m_Controllers.end());
    }
    CapsuleController* ControllerOf(const PxRigidActor* actor) const
    {
        for (CapsuleController* controller : m_Controllers)
        {
            if (controller->getActor() == actor)
                return controller;
        }
        return nullptr;
    }

private:
    PxScene& m_Scene;
    std::vector<CapsuleController*> m_Controllers;
};

// The user's pre-filter, after the controller's own actor and the controller
// filter; a shape the capsule starts in blocks only a sweep that goes further in.
class MoveFilter : public PxQueryFilterCallback
{
public:
    MoveFilter(CapsuleController& self, ControllerManager& manager, const PxControllerFilters& filters, const PxGeometry& geometry,
               const PxTransform& start, const PxVec3& dir)
        : m_Self(self), m_Manager(manager), m_Filters(filters), m_Geometry(geometry), m_Start(start), m_Dir(dir)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& flags) override
    {
        if (actor == m_Self.getActor())
            return PxQueryHitType::eNONE;
        if (CapsuleController* other = m_Manager.ControllerOf(actor))
        {
            if (m_Filters.mCCTFilterCallback != nullptr && !m_Filters.mCCTFilterCallback->filter(m_Self, *other))
                return PxQueryHitType::eNONE;
        }
        if (m_Filters.mFilterCallback != nullptr && (m_Filters.mFilterFlags & PxQueryFlag::ePREFILTER) != 0)
            return m_Filters.mFilterCallback->preFilter(filterData, shape, actor, flags);
        return PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        if (static_cast<const PxLocationHit&>(hit).distance > 0.0f)
            return PxQueryHitType::eBLOCK;
        // Started in: the sweep's hit says nothing of the surface, so the
        // deepest point decides. Moving along the surface is not moving in.
        const bt::Scene& scene = static_cast<const bt::Scene&>(m_Manager.getScene());
        Overlap overlap;
        overlap.shape = hit.shape;
        if (hit.shape == nullptr ||
            !scene.PushOutOf(m_Geometry, m_Start, *static_cast<const bt::Shape*>(hit.shape), overlap.normal, overlap.position) ||
            overlap.normal.dot(m_Dir) >= -kAlongSurface)
            return PxQueryHitType::eNONE;
        m_Overlaps.push_back(overlap);
        return PxQueryHitType::eBLOCK;
    }
    // The surface of a start-overlap that blocked the sweep.
    bool OverlapOf(const PxShape* shape, PxVec3& normal, PxVec3& position) const
    {
        for (const Overlap& overlap : m_Overlaps)
        {
            if (overlap.shape == shape)
            {
                normal = overlap.normal;
                position = overlap.position;
                return true;
            }
        }
        return false;
    }

private:
    // Directions this close to a touched surface's plane slide along it.
    static constexpr float kAlongSurface = 1e-4f;
    struct Overlap
    {
        const PxShape* shape;
        PxVec3 normal, position;
    };
    CapsuleController& m_Self;
    ControllerManager& m_Manager;
    const PxControllerFilters& m_Filters;
    const PxGeometry& m_Geometry;
    PxTransform m_Start;
    PxVec3 m_Dir;
    std::vector<Overlap> m_Overlaps;
};

CapsuleController::Hit CapsuleController::Sweep(const PxVec3& centre, const PxVec3& dir, float length, const PxControllerFilters& filters)
{
    Hit hit;
    const PxCapsuleGeometry capsule(m_Radius, 0.5f * m_Height);
    const PxTransform start(centre, kUpright);
    MoveFilter filter(*this, m_Manager, filters, capsule, start, dir);
    const PxQueryFlags flags = static_cast<PxQueryFlags>((filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) |
                                                         PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER);
    PxSweepBuffer result;
    m_Manager.getScene().sweep(capsule, start, dir, length + m_ContactOffset + kProbe, result, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(filters.mFilterData != nullptr ? *filters.mFilterData : PxFilterData(), flags), &filter);
    if (!result.hasBlock)
        return hit;
    hit.found = true;
    hit.distance = result.block.distance;
    hit.normal = result.block.normal;
    hit.position = result.block.position;
    hit.shape = result.block.shape;
    hit.actor = result.block.actor;
    // A start-overlap reports the surface it was found on.
    if (hit.distance <= 0.0f)
        filter.OverlapOf(hit.shape, hit.normal, hit.position);
    return hit;
}

void CapsuleController::Record(const Hit& hit, const PxVec3& dir, float length)
{
    for (const Touch& touch : m_Touches)
    {
        if (touch.hit.shape == hit.shape)
            return;
    }
    Touch touch;
    touch.hit.controller = this;
    touch.hit.worldPos = PxExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
    touch.hit.worldNormal = hit.normal;
    touch.hit.dir = dir;
    touch.hit.length = length;
    touch.hit.shape = hit.shape;
    touch.hit.actor = hit.actor;
    touch.other = m_Manager.ControllerOf(hit.actor);
    m_Touches.push_back(touch);
}

CapsuleController::Hit CapsuleController::Advance(PxVec3& centre, const PxVec3& dir, float length, const PxControllerFilters& filters)
{
    Hit hit = Sweep(centre, dir, length, filters);
    if (!hit.found)
    {
        centre += dir * length;
        return hit;
    }
    centre += dir * std::min(length, std::max(0.0f, hit.distance - m_ContactOffset));
    Record(hit, dir, length);
    return hit;
}

PxControllerCollisionFlags CapsuleController::Passes(PxVec3& centre, const PxVec3& disp, float minDist, bool useStep,
                                                     const PxControllerFilters& filters, bool& climbedSteep)
{
    PxControllerCollisionFlags flags = 0;
    const float vertical = disp.dot(m_Up);
    const PxVec3 horizontal = disp - m_Up * vertical;
    const float sideways = horizontal.magnitude();
    const float startHeight = centre.dot(m_Up);
    const float footHeight = startHeight - 0.5f * m_Height - m_Radius;

    // Up.
    const float rise = std::max(0.0f, vertical) + (useStep && sideways > minDist ? m_StepOffset : 0.0f);
    float risen = 0.0f;
    if (rise > 0.0f)
    {
        const float before = centre.dot(m_Up);
        if (Advance(centre, m_Up, rise, filters).found)
            flags |= PxControllerCollisionFlag::eCOLLISION_UP;
        risen = centre.dot(m_Up) - before;
    }

    // Side: collide and slide.
    PxVec3 remaining = horizontal;
    for (int i = 0; i < kMaxSlideIterations; ++i)
    {
        const float length = remaining.magnitude();
        if (!(length > minDist) || length < 1e-6f)
            break;
        const PxVec3 dir = remaining * (1.0f / length);
        const PxVec3 before = centre;
        const Hit hit = Advance(centre, dir, length, filters);
        if (!hit.found)
            break;
        PxVec3 normal = hit.normal;
        // A surface met higher above the feet than the step offset is a wall
        // whatever its slope (the rounded bottom would ride up a step's edge).
        const bool climbable = Walkable(normal) && hit.position.dot(m_Up) - footHeight <= m_StepOffset;
        if (!climbable)
        {
            flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
            normal = normal - m_Up * normal.dot(m_Up);
            const float flat = normal.magnitude();
            if (flat < 1e-6f)
                break;
            normal = normal * (1.0f / flat);
        }
        PxVec3 rest = remaining - (centre - before);
        rest = rest - normal * rest.dot(normal);
        if (rest.dot(horizontal) <= 0.0f)
            break;
        remaining = rest;
    }

    // Down.
    const float fall = std::max(0.0f, -vertical) + risen;
    const Hit ground = Advance(centre, -m_Up, fall, filters);
    if (ground.found && ground.distance <= fall + m_ContactOffset + kProbe)
    {
        flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
        // Risen onto a surface too steep to walk, or onto one higher above the
        // feet than the step offset (perched on an edge): not a step.
        climbedSteep = centre.dot(m_Up) > startHeight + 1e-4f &&
                       (!Walkable(ground.normal) || ground.position.dot(m_Up) - footHeight > m_StepOffset);
    }
    return flags;
}

PxControllerCollisionFlags CapsuleController::move(const PxVec3& disp, PxF32 minDist, PxF32, const PxControllerFilters& filters, const void*)
{
    if (!disp.isFinite() || !std::isfinite(minDist))
    {
        PXB_INVALID_PARAMETER("PxController::move: the displacement is not valid.");
        return 0;
    }
    const PxVec3 start = Center();
    m_Touches.clear();
    PxVec3 centre = start;
    bool climbedSteep = false;
    PxControllerCollisionFlags flags = Passes(centre, disp, minDist, true, filters, climbedSteep);
    if (climbedSteep)
    {
        m_Touches.clear();
        centre = start;
        flags = Passes(centre, disp, minDist, false, filters, climbedSteep);
    }
    m_Position = PxExtendedVec3(centre.x, centre.y, centre.z);
    m_Actor->setGlobalPose(PxTransform(centre), true);
    // Reported after the move; a handler may release this controller, so the
    // touches are taken out first and nothing of it is read afterwards.
    std::vector<Touch> touches;
    touches.swap(m_Touches);
    PxUserControllerHitReport* report = m_Report;
    if (report != nullptr)
    {
        for (const Touch& touch : touches)
        {
            if (touch.other != nullptr)
            {
                PxControllersHit hit;
                static_cast<PxControllerHit&>(hit) = touch.hit;
                hit.other = touch.other;
                report->onControllerHit(hit);
            }
            else
            {
                report->onShapeHit(touch.hit);
            }
        }
    }
    return flags;
}

void CapsuleController::release()
{
    m_Manager.Forget(this);
    Destroy();
}

PxController* ControllerManager::createController(const PxCapsuleControllerDesc& desc)
{
    if (!desc.isValid())
        return nullptr;
    bt::Scene& scene = static_cast<bt::Scene&>(m_Scene);
    if (scene.owner == nullptr)
        return nullptr;
    const PxVec3 centre(static_cast<float>(desc.position.x), static_cast<float>(desc.position.y), static_cast<float>(desc.position.z));
    PxRigidDynamic* actor = scene.owner->createRigidDynamic(PxTransform(centre));
    if (actor == nullptr)
        return nullptr;
    actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxShape* shape = scene.owner->createShape(PxCapsuleGeometry(desc.radius, 0.5f * desc.height), *desc.material, true,
                                              PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE | PxShapeFlag::eVISUALIZATION);
    if (shape == nullptr)
    {
        actor->release();
        return nullptr;
    }
    shape->setLocalPose(PxTransform(PxVec3(0.0f), kUpright));
    shape->setContactOffset(desc.contactOffset);
    actor->attachShape(*shape);
    shape->release();
    m_Scene.addActor(*actor);
    CapsuleController* controller = new CapsuleController(*this, desc, *actor, *shape);
    m_Controllers.push_back(controller);
    return controller;
}
}  // namespace

bool PxCapsuleControllerDesc::isValid() const
{
    return material != nullptr && slopeLimit >= 0.0f && stepOffset >= 0.0f && density >= 0.0f && scaleCoeff >= 0.0f &&
           volumeGrowth >= 1.0f && contactOffset > 0.0f && radius > 0.0f && height > 0.0f && stepOffset <= height + 2.0f * radius &&
           std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) && upDirection.isFinite();
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return new ControllerManager(scene);
}
}  // namespace physx
