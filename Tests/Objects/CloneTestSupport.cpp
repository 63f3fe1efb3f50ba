/*
 * Defines how two test classes with object references transfer their fields, and registers them.
 * EnsureCloneTestEnvironment sets up the game-object environment first, then adds both classes and
 * initializes the registry; later calls return at once.
 */
#include "Tests/Objects/CloneTestSupport.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(TestReferencingAsset, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(TestReferencingComponent, kObjectClassFlagsNone)

template<class TransferFunction>
void TestReferencingAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
    transfer.Transfer(value, "value");
    transfer.Transfer(payload, "payload");
}

template<class TransferFunction>
void TestReferencingComponent::Transfer(TransferFunction& transfer)
{
    // awakeModes is left out of the transfer, so a clone starts with an empty list and records
    // just its own awakes.
    Super::Transfer(transfer);
    transfer.Transfer(target, "target");
    transfer.Transfer(asset, "asset");
    transfer.Transfer(value, "value");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TestReferencingAsset)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TestReferencingComponent)

void EnsureCloneTestEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    EnsureGameObjectTestEnvironment();
    RegisterInitializeClassCallback(kTestReferencingAssetClassID, &TestReferencingAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kTestReferencingComponentClassID, &TestReferencingComponent::RegisterClass, nullptr, nullptr,
                                    nullptr);
    // Has to follow both registrations, so that the new classes are included.
    Object::InitializeAllClasses();
}
