#include "Tests/AnimationClips/AnimationTestSupport.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(FieldProbe, kObjectClassFlagsNone)

template<class TransferFunction>
void FieldProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(speed, "m_Speed");
    transfer.Transfer(flag, "m_Flag");
    transfer.Align();
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(FieldProbe)

void EnsureAnimationTestEngine(bool withCameras)
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterInitializeClassCallback(kFieldProbeClassID, &FieldProbe::RegisterClass, nullptr, nullptr, nullptr);
    }
    EnsureAnimationEngine(withCameras);
}
