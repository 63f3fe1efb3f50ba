/*
 * Stores the friction and bounciness of a 2D surface and keeps both between 0 and kMaxValue.
 * Values set by callers and values read from storage end in the same clamp, StoreClamped, but NaN
 * is treated differently: a setter ignores it, while CheckConsistency puts the default in its
 * place.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(PhysicsMaterial2D, kObjectClassFlagsNone)

namespace
{
constexpr TransferMetaFlags kMaterialValueFlags = static_cast<TransferMetaFlags>(0x800);

// NaN keeps the old value; anything else is brought into [0, 100000].
void StoreClamped(float& field, float value)
{
    // Infinities are clamped, not refused: plus infinity becomes 100000, while minus infinity and
    // -3 both become 0.
    if (!std::isnan(value))
        field = std::min(PhysicsMaterial2D::kMaxValue, std::max(0.0f, value));
}
}  // namespace

void RegisterClass_PhysicsMaterial2D()
{
    RegisterInitializeClassCallback(kPhysicsMaterial2DClassID, &PhysicsMaterial2D::RegisterClass, nullptr, nullptr, nullptr);
}

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Friction(0.4f), m_Bounciness(0.0f)
{
}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction", kMaterialValueFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kMaterialValueFlags);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    // These defaults also stand in the constructor and in CheckConsistency's NaN fallbacks; change
    // them together.
    m_Friction = 0.4f;
    m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    // NaN has to go first: StoreClamped skips the store for NaN, so a NaN field would survive the
    // clamp below.
    if (std::isnan(m_Friction))
        m_Friction = 0.4f;
    if (std::isnan(m_Bounciness))
        m_Bounciness = 0.0f;
    StoreClamped(m_Friction, m_Friction);
    StoreClamped(m_Bounciness, m_Bounciness);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    StoreClamped(m_Friction, friction);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    StoreClamped(m_Bounciness, bounciness);
}
