// The foundation (allocator and error hooks), tasks, the physics object,
// materials and the optional parts that have nothing to do over Bullet.
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "External/PxBullet/PxBulletInternal.h"

namespace physx
{
namespace
{
// Holds only references, so the allocator and error callback passed to PxCreateFoundation must
// outlive the foundation. Callers destroy it through release(), which also unhooks Bullet.
class Foundation final : public PxFoundation
{
public:
    Foundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}
    void release() override;
    PxErrorCallback& getErrorCallback() override { return m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() override { return m_Allocator; }

private:
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
};

// The one instance per process. The Bullet hooks below dereference it without a test, so they may
// be installed only while it is set; ReportError does test it.
Foundation* s_Foundation = nullptr;

// Bullet's allocation hooks are process-wide: while a foundation lives, every
// Bullet block (ours and any plain world's) comes from its allocator, which
// aligns to 16 bytes, the most Bullet asks for.
void* BulletAlignedAlloc(size_t size, int alignment)
{
    // A null result tells Bullet the request failed. A 16-byte request passes, a 32-byte one is
    // refused, since the allocator's blocks would not meet it.
    if (alignment > 16)
        return nullptr;
    return s_Foundation->getAllocatorCallback().allocate(size, "Bullet", __FILE__, __LINE__);
}
void* BulletAlloc(size_t size)
{
    return s_Foundation->getAllocatorCallback().allocate(size, "Bullet", __FILE__, __LINE__);
}
// Serves both the plain and the aligned hook. That works because both hand out the allocator's
// pointer unchanged, with no header to step back over.
void BulletFree(void* pointer)
{
    // Freeing null does nothing, so the user's allocator is not called for it.
    if (pointer != nullptr)
        s_Foundation->getAllocatorCallback().deallocate(pointer);
}
}  // namespace

void Foundation::release()
{
    // The hooks go back to Bullet's defaults before the pointer is cleared, otherwise a Bullet
    // allocation in between would go through a null foundation. Blocks obtained through the hooks
    // must already be freed by now: afterwards Bullet would hand them to its default free
    // function, which did not allocate them.
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    s_Foundation = nullptr;
    delete this;
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    // Both refusals below report straight to the caller's callback, since at this point there may
    // be no foundation for ReportError to go through.
    if (version != PX_PHYSICS_VERSION)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER, "Wrong version: foundation version does not match the layer's", __FILE__, __LINE__);
        return nullptr;
    }
    if (s_Foundation != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "Foundation object exists already. Only one instance per process can be created.", __FILE__, __LINE__);
        return nullptr;
    }
    // The pointer is set before the hooks are installed because they use it on their first call.
    s_Foundation = new Foundation(allocator, errorCallback);
    btAlignedAllocSetCustom(&BulletAlloc, &BulletFree);
    btAlignedAllocSetCustomAligned(&BulletAlignedAlloc, &BulletFree);
    return s_Foundation;
}

PxFoundation* PxGetFoundation()
{
    return s_Foundation;
}

namespace bt
{
// Formats like printf and passes the text to the foundation's error callback. Without a foundation
// the message is dropped.
void ReportError(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    if (s_Foundation == nullptr)
        return;
    // vsnprintf cuts longer messages to 511 characters and always ends the text with a zero.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    s_Foundation->getErrorCallback().reportError(code, text, file, line);
}

// The first call returns 1, so 0 is not handed out until the 32-bit count wraps.
uint32_t NextSerial()
{
    // Main thread only (creation calls), but cheap to make safe.
    static std::atomic<uint32_t> s_Serial{0};
    return ++s_Serial;
}

// One list for the whole process, not one per physics object. It does not own the materials:
// createMaterial adds them and ReleaseMaterialReference takes them out just before deletion.
std::vector<Material*>& LiveMaterials()
{
    static std::vector<Material*> s_Materials;
    return s_Materials;
}

// ---------------------------------------------------------------------------
// Materials

Material::Material(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
    : serial(NextSerial()), m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction), m_Restitution(restitution)
{
}

// Gives up one reference rather than destroying the material, so it stays alive while others hold
// it.
void Material::release()
{
    ReleaseMaterialReference(this);
}

void RetainMaterial(Material* material)
{
    ++material->references;
}

void ReleaseMaterialReference(Material* material)
{
    // With a count of 2 the first call leaves 1 and returns; the second reaches 0 and deletes. The
    // count is not touched again after that, so a caller must not use the material once its own
    // reference is gone.
    if (--material->references > 0)
        return;
    std::vector<Material*>& live = LiveMaterials();
    for (size_t i = 0; i < live.size(); ++i)
    {
        if (live[i] == material)
        {
            // erase keeps the order of the remaining materials, so indices seen through
            // getMaterials shift down by one after this position.
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    delete material;
}

void Material::setDynamicFriction(PxReal value)
{
    // isfinite is needed besides the sign test because NaN compares false with everything and
    // would pass it. On a bad value the old friction stays. There is no upper limit: 1.5 is
    // accepted.
    if (!std::isfinite(value) || value < 0.0f)
        return PXB_INVALID_PARAMETER("PxMaterial::setDynamicFriction: invalid float");
    m_DynamicFriction = value;
}

void Material::setStaticFriction(PxReal value)
{
    if (!std::isfinite(value) || value < 0.0f)
        return PXB_INVALID_PARAMETER("PxMaterial::setStaticFriction: invalid float");
    m_StaticFriction = value;
}

void Material::setRestitution(PxReal value)
{
    // Unlike friction, restitution is also capped, with both 0 and 1 allowed.
    if (!std::isfinite(value) || value < 0.0f || value > 1.0f)
        return PXB_INVALID_PARAMETER("PxMaterial::setRestitution: invalid float");
    m_Restitution = value;
}

void Material::setFlag(PxMaterialFlag::Enum flag, bool value)
{
    // Changes just the given bit. With flags 5, clearing 4 leaves 1, and setting 2 gives 7.
    m_Flags = value ? (m_Flags | flag) : (m_Flags & ~static_cast<PxU32>(flag));
}

// ---------------------------------------------------------------------------
// Physics

Physics::~Physics() = default;

void Physics::release()
{
    delete this;
}

PxScene* Physics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        PXB_INVALID_PARAMETER("PxPhysics::createScene: desc.isValid() is false!");
        return nullptr;
    }
    // Counted only after the description passes, so a refused scene leaves the count alone.
    ++m_SceneCount;
    Scene* scene = new Scene(desc);
    // Assigned once the constructor has finished, so code in the constructor cannot count on this
    // value.
    scene->owner = this;
    return scene;
}

PxRigidDynamic* Physics::createRigidDynamic(const PxTransform& pose)
{
    // Checked before anything is allocated; callers have to test for null, as with the other
    // create calls here.
    if (!pose.isValid())
    {
        PXB_INVALID_PARAMETER("PxPhysics::createRigidDynamic: invalid transform");
        return nullptr;
    }
    return new RigidDynamic(pose);
}

PxRigidStatic* Physics::createRigidStatic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        PXB_INVALID_PARAMETER("PxPhysics::createRigidStatic: invalid transform");
        return nullptr;
    }
    return new RigidStatic(pose);
}

// The type tag decides the cast, so it must match the real class of the geometry. Kinds not listed
// are refused by the default case.
static bool IsValidGeometry(const PxGeometry& geometry)
{
    switch (geometry.getType())
    {
        case PxGeometryType::eBOX: return static_cast<const PxBoxGeometry&>(geometry).isValid();
        case PxGeometryType::eSPHERE: return static_cast<const PxSphereGeometry&>(geometry).isValid();
        case PxGeometryType::eCAPSULE: return static_cast<const PxCapsuleGeometry&>(geometry).isValid();
        case PxGeometryType::eCONVEXMESH: return static_cast<const PxConvexMeshGeometry&>(geometry).isValid();
        case PxGeometryType::eTRIANGLEMESH: return IsValidTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(geometry));
        case PxGeometryType::eHEIGHTFIELD: return static_cast<const PxHeightFieldGeometry&>(geometry).isValid();
        default: return false;
    }
}

// All checks come before the allocation, so a refusal leaves nothing to undo. The unnamed bool,
// passed as isExclusive by the overload below, has no effect.
PxShape* Physics::createShape(const PxGeometry& geometry, PxMaterial* const* materials, PxU16 materialCount, bool, PxShapeFlags flags)
{
    if (!IsValidGeometry(geometry))
    {
        PXB_INVALID_PARAMETER("PxPhysics::createShape: invalid geometry");
        return nullptr;
    }
    if (materials == nullptr || materialCount == 0)
    {
        PXB_INVALID_PARAMETER("PxPhysics::createShape: material pointer is NULL");
        return nullptr;
    }
    // One null entry refuses the whole list, so the Shape constructor can rely on every pointer
    // being set.
    for (PxU16 i = 0; i < materialCount; ++i)
    {
        if (materials[i] == nullptr)
        {
            PXB_INVALID_PARAMETER("PxPhysics::createShape: material pointer is NULL");
            return nullptr;
        }
    }
    if ((flags & PxShapeFlag::eSIMULATION_SHAPE) != 0 && (flags & PxShapeFlag::eTRIGGER_SHAPE) != 0)
    {
        PXB_INVALID_PARAMETER("PxPhysics::createShape: shapes cannot simultaneously be trigger shapes and simulation shapes.");
        return nullptr;
    }
    return new Shape(geometry, materials, materialCount, flags);
}

PxShape* Physics::createShape(const PxGeometry& geometry, const PxMaterial& material, bool isExclusive, PxShapeFlags flags)
{
    // Wraps the single material in an array of one so that both overloads share the same checks.
    // The const_cast is there only to fit the array's type.
    PxMaterial* materials[1] = {const_cast<PxMaterial*>(&material)};
    return createShape(geometry, materials, 1, isExclusive, flags);
}

PxMaterial* Physics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    std::vector<Material*>& live = LiveMaterials();
    // Counts live materials, so releasing one makes room for another.
    if (live.size() >= kMaxMaterials)
    {
        PXB_INVALID_OPERATION("PxPhysics::createMaterial: limit of 65535 user created materials reached.");
        return nullptr;
    }
    if (!std::isfinite(staticFriction) || !std::isfinite(dynamicFriction) || !std::isfinite(restitution) || staticFriction < 0.0f ||
        dynamicFriction < 0.0f || restitution < 0.0f || restitution > 1.0f)
    {
        PXB_INVALID_PARAMETER("PxPhysics::createMaterial: invalid material parameters");
        return nullptr;
    }
    Material* material = new Material(staticFriction, dynamicFriction, restitution);
    live.push_back(material);
    return material;
}

PxU32 Physics::getNbMaterials() const
{
    return static_cast<PxU32>(LiveMaterials().size());
}

// Fills the buffer with one page of the live list. With 5 materials, start 3 and size 10 it writes
// 2; a start at or past the end writes none. No references are added, so the pointers last only as
// long as the materials do.
PxU32 Physics::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const
{
    const std::vector<Material*>& live = LiveMaterials();
    PxU32 written = 0;
    for (size_t i = start; i < live.size() && written < size; ++i)
        buffer[written++] = live[i];
    return written;
}
}  // namespace bt

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    if (version != PX_PHYSICS_VERSION)
    {
        bt::ReportError(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "Wrong version: physics version does not match the layer's");
        return nullptr;
    }
    // Written as a negated test so that NaN, for which every comparison is false, is refused along
    // with zero and negative values.
    if (!(scale.length > 0.0f && scale.mass > 0.0f && scale.speed > 0.0f))
    {
        bt::ReportError(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "Physics::Physics: tolerance scale is invalid");
        return nullptr;
    }
    return new bt::Physics(foundation, scale);
}

// These hooks are empty so that callers written for the full interface still link; the two init
// calls return true so that their success checks pass.
void PxRegisterArticulations(PxPhysics&) {}
void PxRegisterHeightFields(PxPhysics&) {}
void PxRegisterCloth(PxPhysics&) {}
void PxRegisterParticles(PxPhysics&) {}
bool PxInitExtensions(PxPhysics&) { return true; }
void PxCloseExtensions() {}
bool PxInitVehicleSDK(PxPhysics&, void*) { return true; }
void PxCloseVehicleSDK(void*) {}

// Lengths grow with the scale and areas with its square: a length of 100 gives a skin width of 5
// and an area epsilon of 600.
PxCookingParams::PxCookingParams(const PxTolerancesScale& s)
    : skinWidth(0.05f * s.length), areaTestEpsilon(0.06f * s.length * s.length), scale(s)
{
}

// ---------------------------------------------------------------------------
// Tasks

PxLightCpuTask::PxLightCpuTask() = default;

// Starts the task with one reference, held by whoever sets it up, and adds one to the continuation
// so that it waits for this task. The setup code drops its own reference with removeReference once
// the task may run.
void PxLightCpuTask::setContinuation(PxTaskManager& taskManager, PxBaseTask* continuation)
{
    mTm = &taskManager;
    __atomic_store_n(&mRefCount, 1, __ATOMIC_RELEASE);
    mCont = continuation;
    if (mCont != nullptr)
        mCont->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    // The continuation must be non-null and must already have a task manager, as its own
    // setContinuation gives it.
    setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference()
{
    __atomic_add_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL);
}

void PxLightCpuTask::removeReference()
{
    // Only the call that takes the count to zero submits. A continuation with its creator's
    // reference and two children stands at 3, and runs after the creator and both children have
    // let go.
    if (__atomic_sub_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL) == 0 && mTm != nullptr)
        mTm->submitTask(*this);
}

PxI32 PxLightCpuTask::getReference() const
{
    return __atomic_load_n(&mRefCount, __ATOMIC_ACQUIRE);
}

void PxLightCpuTask::release()
{
    // Called after run(). It lets the continuation go, which submits it if this was the last
    // reference.
    if (mCont != nullptr)
        mCont->removeReference();
}

void PxTaskManager::submitTask(PxBaseTask& task)
{
    // Set here as well, so that a task submitted directly still knows its manager.
    task.mTm = this;
    if (mDispatcher != nullptr)
    {
        mDispatcher->submitTask(task);
        return;
    }
    // No dispatcher: run in place.
    task.run();
    // Without a dispatcher this may submit and run the continuation before returning, so a chain
    // of tasks nests on the caller's stack.
    task.release();
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 bufferSize) const
{
    // Extra contacts are left out without a sign: 6 contacts and room for 4 return 4.
    PxU32 count = contactCount < bufferSize ? contactCount : bufferSize;
    for (PxU32 i = 0; i < count; ++i)
        buffer[i] = points[i];
    return count;
}
}  // namespace physx
