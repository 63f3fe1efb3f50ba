/*
 * Moves a capsule-shaped character through the 3D scene with a PhysX capsule controller and keeps
 * the object's transform on it. One controller manager serves all components; releasing it
 * releases their controllers, so each component stores the generation its controller was made in
 * and LiveController drops a stale pointer. Create builds the controller from the serialized
 * fields, and setters either patch it in place or rebuild it. Move sweeps the capsule, sends the
 * recorded hits to the scripts and only then writes the transform; SimpleMove and root motion add
 * gravity and go through Move.
 */
#include "Runtime/Physics3D/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/GameObjectBounds.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics3D/PhysicsConversions.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Vehicles.h"
#include "Runtime/Physics3D/Rigidbody.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(CharacterController, kObjectClassSealed)

namespace
{
constexpr TransferMetaFlags kDimensionFlags = static_cast<TransferMetaFlags>(0x800);
// Floor for the capsule's radius and height, so an object scaled to zero still yields positive
// sizes.
constexpr float kMinimumExtent = 1e-5f;

// An error naming the controller as its context.
void ControllerError(const CharacterController& controller, const std::string& message, LogMode type = kError)
{
    DebugStringToFile(message.c_str(), 0, "", 0, type, controller.GetInstanceID());
}

// Null until a scene exists and CreateControllerManager has run; Create then leaves the component
// without a controller.
physx::PxControllerManager* gControllerManager = nullptr;
// Raised with every manager released: controllers made by an older manager
// were released with it.
unsigned gControllerGeneration = 1;

// A copy of what PhysX reports, since the report is valid only inside the callback and the scripts
// hear of it after the sweep.
struct RecordedControllerColliderHit
{
    // Not owned, and null when the shape or the other controller carries no user data.
    Collider* collider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

// Collects hits during the sweep and runs no script there, because a handler could release the
// very controller that is moving.
class ControllerHitReport : public physx::PxUserControllerHitReport
{
public:
    void onShapeHit(const physx::PxControllerShapeHit& hit) override
    {
        OnHit(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
    }
    void onControllerHit(const physx::PxControllersHit& hit) override
    {
        OnHit(hit, hit.other != nullptr ? static_cast<Collider*>(hit.other->getUserData()) : nullptr);
    }
    // Move passes no obstacle context, so there is nothing to record.
    void onObstacleHit(const physx::PxControllerObstacleHit&) override {}

    std::vector<RecordedControllerColliderHit> hits;

private:
    static void OnHit(const physx::PxControllerHit& hit, Collider* collider)
    {
        CharacterController* moving = static_cast<CharacterController*>(hit.controller->getUserData());
        // Hits are recorded only for an object that has a handler for them, which spares building
        // managed objects nobody receives.
        if (moving == nullptr || moving->GetGameObjectPtr() == nullptr || !moving->GetGameObject().WillHandleMessage(kControllerColliderHit))
            return;
        RecordedControllerColliderHit record;
        record.collider = collider;
        record.point = Vector3f(static_cast<float>(hit.worldPos.x), static_cast<float>(hit.worldPos.y), static_cast<float>(hit.worldPos.z));
        record.normal = ToVector3f(hit.worldNormal);
        record.moveDirection = ToVector3f(hit.dir);
        record.moveLength = hit.length;
        s_Report.hits.push_back(record);
    }

public:
    // One list for all controllers, handed to PhysX by Create. Move must empty it straight after
    // its sweep, or the hits would be sent out under another controller's move.
    static ControllerHitReport s_Report;
};
ControllerHitReport ControllerHitReport::s_Report;

class ControllerFilterCallback : public physx::PxControllerFilterCallback
{
public:
    // Decides whether two controllers block each other; true means they do. Missing user data or a
    // missing shape falls on the blocking side.
    bool filter(const physx::PxController& a, const physx::PxController& b) override
    {
        const CharacterController* first = static_cast<const CharacterController*>(a.getUserData());
        const CharacterController* second = static_cast<const CharacterController*>(b.getUserData());
        if (first == nullptr || second == nullptr)
            return true;
        const int layerA = first->GetGameObject().GetLayer(), layerB = second->GetGameObject().GetLayer();
        // One bit per layer in the row of the first: layer 8 is tested with 1 << 8 = 256.
        if ((PhysicsManager::LayerRow(layerA) & (1u << (layerB & 31))) == 0)
            return false;
        physx::PxShape* shapeA = nullptr;
        physx::PxShape* shapeB = nullptr;
        a.getActor()->getShapes(&shapeA, 1, 0);
        b.getActor()->getShapes(&shapeB, 1, 0);
        if (shapeA == nullptr || shapeB == nullptr)
            return true;
        const physx::PxFilterData dataA = shapeA->getQueryFilterData(), dataB = shapeB->getQueryFilterData();
        PhysicsManager& manager = GetPhysicsManager();
        // Beyond the layers, two exclusions can apply: one looked up by the low bytes of word0,
        // one by the full filter data of the pair. Either is enough to let the controllers pass.
        return !(manager.GetIgnoreCollision(static_cast<int>(dataA.word0 & 0xFF), static_cast<int>(dataB.word0 & 0xFF)) ||
                 PhysicsManager::GetIgnoreCollision(dataA, dataB));
    }
};
ControllerFilterCallback gControllerFilterCallback;

// Adapter from the message system to the member function. The receiver comes as a bare pointer and
// is taken as an Object before the downcast.
void OnAnimatorMoveMessage(void* receiver, int, MessageData& data)
{
    static_cast<CharacterController*>(static_cast<Object*>(receiver))->ApplyRootMotionBuiltin(data.GetPointer<RootMotionData>());
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The managed hit: the controller, the collider, point, normal, move
// direction, move length and a final 0, in declaration order.
MonoObject* MakeManagedHit(CharacterController& controller, const RecordedControllerColliderHit& hit)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().controllerColliderHit : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(klass);
    if (object == nullptr)
        return nullptr;
    // Mono hands out the fields one by one through this iterator until it returns null, so the
    // index below depends on the managed class's declaration order. Reordering its fields means
    // reordering the cases.
    void* iterator = nullptr;
    int index = 0;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        // Static fields are skipped without raising the index, so adding one does not shift the
        // others.
        if ((mono_field_get_flags(field) & 0x10) != 0)  // static
            continue;
        switch (index++)
        {
            // Mono wants the object itself for a reference field but the address of the value for
            // a value type, hence the two kinds of argument.
            case 0: mono_field_set_value(object, field, Scripting::ScriptingWrapperFor(&controller)); break;
            case 1: mono_field_set_value(object, field, Scripting::ScriptingWrapperFor(hit.collider)); break;
            case 2: mono_field_set_value(object, field, const_cast<Vector3f*>(&hit.point)); break;
            case 3: mono_field_set_value(object, field, const_cast<Vector3f*>(&hit.normal)); break;
            case 4: mono_field_set_value(object, field, const_cast<Vector3f*>(&hit.moveDirection)); break;
            case 5: mono_field_set_value(object, field, const_cast<float*>(&hit.moveLength)); break;
            default:
            {
                int zero = 0;
                mono_field_set_value(object, field, &zero);
                break;
            }
        }
    }
    return object;
}
}  // namespace

void RegisterClass_CharacterController()
{
    RegisterInitializeClassCallback(kCharacterControllerClassID, &CharacterController::RegisterClass, &CharacterController::InitializeClass,
                                    nullptr, nullptr);
}

// Lets the animator's root motion reach ApplyRootMotionBuiltin through the message system.
void CharacterController::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kCharacterControllerClassID, kAnimatorMoveBuiltin, &OnAnimatorMoveMessage,
                                              kMessageParameterRootMotion);
}

// Does nothing when a manager exists or there is no scene yet, so it can be called again later.
void CharacterController::CreateControllerManager()
{
    if (gControllerManager == nullptr && GetDynamicsScene() != nullptr)
        gControllerManager = physx::PxCreateControllerManager(*GetDynamicsScene());
}

void CharacterController::CleanupControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    gControllerManager->release();
    gControllerManager = nullptr;
    // The release has freed the manager's controllers while components still hold pointers to
    // them. Raising the number makes those pointers count as dead without visiting the components.
    ++gControllerGeneration;
}

// Swaps the manager for one bound to the current scene. Components are without a controller
// afterwards until Create runs for them again.
void CharacterController::UpdateControllerManager()
{
    if (gControllerManager == nullptr)
        return;
    CleanupControllerManager();
    CreateControllerManager();
}

// ---------------------------------------------------------------------------
// The moves' filter

physx::PxQueryHitType::Enum ControllerContactFilter::preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                                               const physx::PxRigidActor* actor, physx::PxHitFlags&)
{
    // The capsule's own shape would otherwise stop its sweep at the start. Create refreshes
    // m_Shape for this reason each time it makes a controller.
    if (shape == m_Shape)
        return physx::PxQueryHitType::eNONE;
    if (actor == nullptr)
        return physx::PxQueryHitType::eBLOCK;
    const physx::PxFilterData data = shape->getQueryFilterData();
    PhysicsManager& manager = GetPhysicsManager();
    if (manager.GetIgnoreCollision(static_cast<int>(filterData.word0 & 0xFF), static_cast<int>(data.word0 & 0xFF)) ||
        PhysicsManager::GetIgnoreCollision(filterData, data))
        return physx::PxQueryHitType::eNONE;
    // The collider's pointer travels split over two words of the filter data; shapes without one
    // skip the hierarchy test and block.
    if (const Collider* collider = Collider::WordsToPointer(data.word1, data.word3))
    {
        const Collider* own = Collider::WordsToPointer(filterData.word1, filterData.word3);
        if (own != nullptr && collider->GetGameObjectPtr() != nullptr && own->GetGameObjectPtr() != nullptr)
        {
            const Transform* mine = static_cast<const Transform*>(own->GetGameObject().QueryComponentTransform());
            // Climbs from the collider hit to the root. Meeting the controller's own transform
            // means the collider sits on the character or below it, such as a held item, and must
            // not block it.
            for (const Transform* t = static_cast<const Transform*>(collider->GetGameObject().QueryComponentTransform()); t != nullptr;
                 t = t->GetParent())
            {
                if (t == mine)
                    return physx::PxQueryHitType::eNONE;
            }
        }
    }
    return physx::PxQueryHitType::eBLOCK;
}

// ---------------------------------------------------------------------------
// The component

CharacterController::CharacterController(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_MinMoveDistance(0.001f), m_SkinWidth(0.08f), m_SlopeLimit(45.0f), m_StepOffset(0.3f), m_Height(2.0f),
      m_Radius(0.3f), m_Center(0.0f, 0.0f, 0.0f)
{
}

// Repeats the constructor's values, so a changed default has to be changed in both places.
void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45.0f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
    {
        // Fits the capsule to the object's local bounds: a maximum corner of (0.5, 1, 0.4) gives
        // radius 0.5 and height 2. Without bounds the fixed sizes below are used.
        const Vector3f corner = bounds.GetMax();
        SetRadius(std::max(corner.x, corner.z));
        SetHeight(2.0f * corner.y);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names are the keys of the stored data and the version selects the conversion below, so
    // renaming a key would lose saved values.
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", kDimensionFlags);
    transfer.Transfer(m_Radius, "m_Radius", kDimensionFlags);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", kDimensionFlags);
    transfer.Transfer(m_StepOffset, "m_StepOffset", kDimensionFlags);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", kDimensionFlags);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Data of version 1 may hold a steeper limit; 60 is read as 45, while 30 stays.
    if (transfer.IsOldVersion(1))
        m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

physx::PxCapsuleController* CharacterController::LiveController()
{
    // The old controller is already freed here, so its pointer is only forgotten and never
    // released a second time.
    if (m_Controller != nullptr && m_ControllerGeneration != gControllerGeneration)
    {
        // The manager that made it has released it with a new scene.
        m_Controller = nullptr;
        m_Shape = nullptr;
    }
    return m_Controller;
}

// The const form of LiveController: it hides a stale pointer but cannot clear it.
physx::PxCapsuleController* CharacterController::GetController() const
{
    return m_ControllerGeneration == gControllerGeneration ? m_Controller : nullptr;
}

// Answers the world radius in x and, in y, the height of the cylinder between the caps, as PhysX
// expects. Radius 0.3 and height 2 at scale (1, 2, -3) give r = 0.9 and 4 - 1.8 = 2.2. Absolute
// values keep mirrored objects positive, and z is unused.
Vector3f CharacterController::GetGlobalExtents() const
{
    const Vector3f s = static_cast<Transform*>(GetGameObject().QueryComponentTransform())->GetWorldScaleLossy();
    const float r = std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius;
    const float radius = std::max(kMinimumExtent, r);
    // A capsule shorter than its two caps gets the minimum here and so becomes nearly a sphere.
    const float height = std::max(kMinimumExtent, std::max(kMinimumExtent, std::fabs(m_Height * s.y)) - 2.0f * r);
    return Vector3f(radius, height, 0.0f);
}

Vector3f CharacterController::GetWorldCenterPosition() const
{
    return static_cast<Transform*>(GetGameObject().QueryComponentTransform())->TransformPoint(m_Center);
}

ColliderBounds CharacterController::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    const Vector3f extents = GetGlobalExtents();
    // Half extents: the caps are added back to half the cylinder, so 0.3 and 1.4 give 1.4 * 0.5 +
    // 0.3 = 1.
    return ColliderBounds{GetWorldCenterPosition(), Vector3f(extents.x, extents.y * 0.5f + extents.x, extents.x)};
}

// Builds the controller from the current fields, replacing any earlier one. On a non-finite
// centre, a missing manager or refused settings the component ends with no controller, which the
// other methods take as a normal state.
void CharacterController::Create(const Rigidbody*)
{
    const Vector3f centre = GetWorldCenterPosition();
    const Vector3f extents = GetGlobalExtents();
    physx::PxCapsuleControllerDesc desc;
    desc.position = physx::PxExtendedVec3(centre.x, centre.y, centre.z);
    desc.upDirection = physx::PxVec3(0.0f, 1.0f, 0.0f);
    // PhysX takes the cosine of the limit: 45 degrees becomes about 0.707. Angles past 90 would
    // give a negative cosine and are held at 0.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.14159265f));
    desc.invisibleWallHeight = 0.0f;
    desc.maxJumpHeight = 0.0f;
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10.0f;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.reportCallback = &ControllerHitReport::s_Report;
    desc.behaviorCallback = nullptr;
    desc.nonWalkableMode = physx::PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    desc.material = PhysicsManager::GetDefaultPxMaterial();
    // The way back from a PhysX controller to its component, read by the hit report and the
    // controller filter.
    desc.userData = this;
    desc.radius = extents.x;
    desc.height = extents.y;
    desc.climbingMode = physx::PxCapsuleClimbingMode::eCONSTRAINED;

    // Goes through LiveController so that a controller freed along with an old manager is not
    // released again.
    if (physx::PxCapsuleController* old = LiveController())
        old->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
    if (gControllerManager == nullptr || !Finite(centre))
        return;
    if (!desc.isValid())
    {
        // The check logs its own reasons; the general message appears only when it finds none, so
        // a refusal never goes unreported.
        if (ArePropertiesValidExplainErrors())
            ControllerError(*this, "Uncaught error");
        return;
    }
    m_Controller = static_cast<physx::PxCapsuleController*>(gControllerManager->createController(desc));
    if (m_Controller == nullptr)
        return;
    m_ControllerGeneration = gControllerGeneration;
    // The centre this capsule was built with. Move needs it to place the transform, as m_Center
    // may already have been changed by a handler whose rebuild is still waiting.
    m_ControllerCenter = m_Center;
    m_Controller->getActor()->getShapes(&m_Shape, 1, 0);
    // Lets onShapeHit turn a shape struck by another controller back into its collider.
    m_Shape->userData = this;
    AcquireHandle();
    SetupLayer();
    SetDisableCollision(!m_DetectCollisions);
    // Each new controller has a new shape, so the filter must be told, or preFilter would compare
    // against the old one.
    m_ContactFilter.setCharacterControllerShape(m_Shape);
}

void CharacterController::Cleanup()
{
    // Must come before the release below, while the shape is still alive.
    if (m_Shape != nullptr)
        ResetWheelQueriesTouchingCollider(this);
    if (physx::PxCapsuleController* controller = LiveController())
        controller->release();
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Made before the base class runs, so that its part of waking up finds the shape in place.
    // Inactive objects get no controller.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
    Super::AwakeFromLoad(mode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ControllerError(*this, "A Character Controller cannot be a trigger.");
    // False whatever was asked for, so a refused request also leaves the collider solid.
    Collider::SetIsTrigger(false);
}

// Resizes the live capsule in place. Without a controller nothing is lost, since Create reads the
// same extents later.
void CharacterController::ApplyScale()
{
    if (physx::PxCapsuleController* controller = LiveController())
    {
        const Vector3f extents = GetGlobalExtents();
        controller->setRadius(extents.x);
        controller->setHeight(extents.y);
    }
}

void CharacterController::ScaleChanged()
{
    ApplyScale();
}

void CharacterController::TransformChanged(int flags)
{
    physx::PxCapsuleController* controller = LiveController();
    if (controller == nullptr)
        return;
    // Bit 0x8 leads to a resize and bit 0x1 to a new position; both can be set in one call.
    if ((flags & 0x8) != 0)
        ApplyScale();
    if ((flags & 0x1) != 0)
    {
        const Vector3f centre = GetWorldCenterPosition();
        controller->setPosition(physx::PxExtendedVec3(centre.x, centre.y, centre.z));
        // Being placed from outside ends a fall. Move switches this message off for its own write,
        // otherwise each move would clear the speed gathered from gravity.
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplyScale();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplyScale();
}

// For settings taken up only by a new controller. Inside a Move the rebuild waits, because the
// sweep's result has not reached the transform and Create would start from the old place; several
// changes then cost one rebuild.
void CharacterController::RebuildOrDefer()
{
    if (LiveController() == nullptr)
        return;
    if (m_MoveDepth > 0)
        m_RebuildAfterMove = true;
    else
        Create(nullptr);
}

void CharacterController::SetSlopeLimit(float limit)
{
    m_SlopeLimit = limit;
    RebuildOrDefer();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    RebuildOrDefer();
}

void CharacterController::SetStepOffset(float offset)
{
    if (offset < 0.0f)
    {
        ControllerError(*this, "Step offset can't be negative");
        offset = 0.0f;
    }
    // Compared with the unscaled height after the negative case: with height 2, an offset of 3 is
    // stored as 2.
    if (offset > m_Height)
    {
        ControllerError(*this, "Step offset can't be greater than the height of the character controller");
        offset = m_Height;
    }
    m_StepOffset = offset;
    if (physx::PxCapsuleController* controller = LiveController())
        controller->setStepOffset(offset);
}

void CharacterController::SetSkinWidth(float width)
{
    if (width < 0.0f)
    {
        ControllerError(*this, "Step offset should be positive");
        width = 0.0f;
    }
    m_SkinWidth = width;
    if (physx::PxCapsuleController* controller = LiveController())
        controller->setContactOffset(width);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Stored even with no controller; Create applies it to the next shape.
    m_DetectCollisions = detect;
    if (LiveController() != nullptr && m_Shape != nullptr)
        SetDisableCollision(!detect);
}

// Runs through every check instead of stopping at the first, so one refused controller logs all
// its bad settings together.
bool CharacterController::ArePropertiesValidExplainErrors() const
{
    bool valid = true;
    if (m_SlopeLimit > 90.0f)
    {
        ControllerError(*this, "Slope Limit must be smaller than 90 degrees.");
        valid = false;
    }
    if (m_SlopeLimit < 0.0f)
    {
        ControllerError(*this, "Slope Limit should be positive or zero, clamping to zero.", kWarning);
        valid = false;
    }
    // Written as a negated comparison so that NaN fails as well.
    if (!(m_SkinWidth > 0.0f))
    {
        ControllerError(*this, "Skin Width must be positive.");
        valid = false;
    }
    if (!(m_StepOffset > 0.0f))
    {
        ControllerError(*this, "Step Offset must be positive.");
        valid = false;
    }
    const Vector3f extents = GetGlobalExtents();
    // The limit is the capsule's full world height, cylinder plus two radii: 1.4 + 2 * 0.3 = 2 for
    // the default sizes at scale 1.
    if (m_StepOffset > extents.y + 2.0f * extents.x)
    {
        ControllerError(*this, Format("Step Offset must be less or equal to %g + %g * 2", extents.y, extents.x));
        valid = false;
    }
    return valid;
}

// Sweeps the capsule by a displacement in world units, not a speed, and returns the PhysX
// collision flags. Zero is also the answer when there is no controller or the displacement is not
// finite.
int CharacterController::Move(const Vector3f& displacement)
{
    physx::PxCapsuleController* controller = LiveController();
    if (controller == nullptr || !Finite(displacement))
        return 0;
    const physx::PxExtendedVec3 start = controller->getPosition();
    // Makes the sweep collect the surrounding geometry afresh instead of relying on what an
    // earlier move cached.
    controller->invalidateCache();
    const physx::PxFilterData filterData = m_Shape->getQueryFilterData();
    physx::PxControllerFilters filters(&filterData, &m_ContactFilter, &gControllerFilterCallback);
    // Without ePREFILTER PhysX would not call ControllerContactFilter::preFilter, and the
    // character would collide with its own child colliders.
    filters.mFilterFlags = physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER;

    PhysicsManager& manager = GetPhysicsManager();
    const double now = manager.GetSimulationTime();
    // Simulation time since this controller's last move. It is 0 for the first move and for a
    // second one at the same simulation time.
    const float elapsed = m_LastMoveTime > 0.0 ? static_cast<float>(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;

    const int flags = controller->move(ToPxVec3(displacement), m_MinMoveDistance, elapsed, filters, nullptr);

    // Setters that rebuild the controller wait for this move's write-back.
    struct MoveScope
    {
        // A counter rather than a flag, because a hit handler may call Move again; only the
        // outermost scope does the rebuild. Its destructor also covers the early return in the
        // loop.
        explicit MoveScope(CharacterController& owner) : self(owner) { ++self.m_MoveDepth; }
        ~MoveScope()
        {
            if (--self.m_MoveDepth == 0 && self.m_RebuildAfterMove)
            {
                self.m_RebuildAfterMove = false;
                // A handler may have disabled the component, and a rebuild must not bring its
                // controller back.
                if (self.LiveController() != nullptr)
                    self.Create(nullptr);
            }
        }
        CharacterController& self;
    } scope(*this);

    const bool wasDisabled = GetDisableImmediateDestruction();
    // The hits hold bare collider pointers, so objects destroyed by one handler have to outlast
    // the loop. The former setting is restored, not just switched off, for the sake of nested
    // moves.
    SetDisableImmediateDestruction(true);
    std::vector<RecordedControllerColliderHit> hits;
    // Taken out of the shared list before any handler runs: a nested Move then starts with an
    // empty list and cannot disturb this loop.
    hits.swap(ControllerHitReport::s_Report.hits);
    for (const RecordedControllerColliderHit& hit : hits)
    {
        MessageData data;
        data.SetScriptingObject(MakeManagedHit(*this, hit));
        SendMessageAny(kControllerColliderHit, data);
        // The handler has left the component without a controller, so the remaining hits, the
        // velocity and the transform are skipped.
        if (LiveController() == nullptr)
        {
            SetDisableImmediateDestruction(wasDisabled);
            return flags;
        }
    }
    SetDisableImmediateDestruction(wasDisabled);
    // A handler that disabled and enabled the component made a new controller
    // (at the transform, which the move has not reached yet): never read the
    // released one.
    controller = LiveController();

    m_CollisionFlags = flags;
    // Bit 4 is PhysX's flag for a contact below. Landing ends the fall, while an upward speed is
    // kept.
    if ((flags & 4) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const physx::PxExtendedVec3 end = controller->getPosition();
    const Vector3f position(static_cast<float>(end.x), static_cast<float>(end.y), static_cast<float>(end.z));
    const Vector3f from(static_cast<float>(start.x), static_cast<float>(start.y), static_cast<float>(start.z));
    // Measured from the path actually covered, so a character pressed against a wall shows little
    // or none: 0.1 units in a 0.02 s frame is 5 per second.
    m_Velocity = (position - from) * GetTimeManager().GetInvDeltaTime();

    // The transform follows the capsule without telling the controller itself.
    const bool handlers = Vezod::GameObject::HasMessageHandler();
    if (handlers)
        Vezod::GameObject::GetMessageHandler().SetMessageCallbackEnabled(kTransformChanged.messageID, kCharacterControllerClassID, false);
    // The capsule's position is its centre, so the local offset it was built with is passed along
    // to find the transform's own position.
    static_cast<Transform*>(GetGameObject().QueryComponentTransform())->SetPositionWithLocalOffset(position, m_ControllerCenter);
    if (handlers)
        Vezod::GameObject::GetMessageHandler().SetMessageCallbackEnabled(kTransformChanged.messageID, kCharacterControllerClassID, true);
    return flags;
}

// Takes a speed per second and ignores its y, since height is left to gravity. In the air the
// sideways speed last used on the ground carries on, so the character cannot be steered mid-jump.
bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float dt = GetTimeManager().GetDeltaTime();
    const Vector3f gravity = GetPhysicsManager().GetGravity();
    // Added on the ground too, which keeps pushing the capsule down so that the move meets the
    // floor again. From rest, with gravity -9.81 and 0.02 s, the speed is -0.1962 and the drop
    // about 0.0039.
    m_VerticalSpeed += gravity.y * dt;
    Vector3f velocity;
    if (IsGrounded())
    {
        velocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastSimpleMoveVelocity = velocity;
    }
    else
    {
        velocity = Vector3f(m_LastSimpleMoveVelocity.x, m_VerticalSpeed, m_LastSimpleMoveVelocity.z);
    }
    Move(velocity * dt);
    return IsGrounded();
}

void CharacterController::ApplyRootMotionBuiltin(RootMotionData* data)
{
    if (!GetEnabled() || data == nullptr)
        return;
    const float dt = GetTimeManager().GetDeltaTime();
    m_VerticalSpeed += GetPhysicsManager().GetGravity().y * dt;
    const float w = std::min(1.0f, std::max(0.0f, data->gravityWeight));
    Vector3f d = data->deltaPosition;
    // Blends displacements, not speeds: weight 0.25, an animated rise of 0.04 and a fall of -2
    // over 0.02 s give 0.04 * 0.75 - 0.04 * 0.25 = 0.02. The clamp above keeps the shares between
    // 0 and 1.
    d.y = d.y * (1.0f - w) + m_VerticalSpeed * dt * w;
    Move(d);
    // Set after the move, as Move writes only the position and the upright capsule has no rotation
    // of its own to offer.
    static_cast<Transform*>(GetGameObject().QueryComponentTransform())->SetRotation(data->targetRotation);
    data->didApply = true;
}
