/*
 * Registers the graphics settings manager with the class system and looks it up again through the
 * manager context. A static registration object pairs the class ID with the function that hands
 * over RegisterClass, and the transfer passes just the base class's data.
 */
#include "Runtime/Player/Services/GraphicsSettings.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(GraphicsSettings, kObjectClassFlagsNone)

void RegisterClass_GraphicsSettings()
{
    RegisterInitializeClassCallback(kGraphicsSettingsClassID, &GraphicsSettings::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_GraphicsSettingsRegistration(kGraphicsSettingsClassID, RegisterClass_GraphicsSettings);

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

GraphicsSettings::~GraphicsSettings()
{
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

GraphicsSettings* GetGraphicsSettingsPtr()
{
    // The slot holds a plain Object pointer, so the class is checked before the downcast; an empty
    // slot or a manager of another class gives null.
    Object* manager = GetManagerPtrFromContext(ManagerContext::kGraphicsSettings);
    return manager != nullptr && manager->IsDerivedFrom(kGraphicsSettingsClassID) ? static_cast<GraphicsSettings*>(manager) : nullptr;
}
