/*
 * Loads, resets and answers questions about the graphics settings, and turns the configured pass
 * shaders into materials. The settings object is found through its manager context slot, and its
 * class initialisation and cleanup also create and destroy the render manager. Render paths call
 * CreateMaterialIfNeeded with a material slot of their own, which is filled or updated only if the
 * shader has enough passes. References are resolved as plain objects and checked by class before
 * any downcast, so a missing or mismatched asset is skipped.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include <string>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogOnce.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Shading/IntShader.h"
#include "Runtime/Shading/Material.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(GraphicsSettings, kObjectClassFlagsNone)

namespace
{
// Hidden and not saved: the material belongs to the render path.
const int kBuiltinMaterialHideFlags = 61;
}  // namespace

void RegisterClass_GraphicsSettings()
{
    RegisterInitializeClassCallback(kGraphicsSettingsClassID, &GraphicsSettings::RegisterClass, &GraphicsSettings::InitializeClass, nullptr,
                                    &GraphicsSettings::CleanupClass);
}

static CoreClassRegistration s_GraphicsSettingsRegistration(kGraphicsSettingsClassID, RegisterClass_GraphicsSettings);

// The order of the calls is the stored order, so swapping them would change the layout of the
// data.
template<class TransferFunction>
void BuiltinShaderSettings::Transfer(TransferFunction& transfer)
{
    // The mode is stored first although the reference comes first in memory.
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Shader, "m_Shader");
}

void BuiltinShaderSettings::CreateMaterialIfNeeded(Vezod::Material** slot, int minimumPassCount) const
{
    // Resolved as an object first: a reference to an object of another class
    // is no shader.
    Object* object = PPtr<Object>(m_Shader.GetInstanceID());
    if (object == nullptr || !object->IsDerivedFrom(kShaderClassID))
        return;
    Shader* shader = static_cast<Shader*>(object);
    // Passes of the active subshader; -1 without a runtime shader or subshaders.
    const Rizuzev::IntShader* runtime = shader->GetRizuzevShader();
    // The value -1 lies below every sensible minimum. Even a minimum of 0 therefore refuses a
    // shader without a runtime part, where a count of 0 would have let it through.
    const int passCount = runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetActiveSubShader().GetPassCount() : -1;
    if (passCount >= minimumPassCount)
    {
        // An existing material is kept and only given the new shader, so pointers to it stay
        // valid. If it already uses this shader, nothing is touched, which makes repeated calls
        // cheap.
        if (*slot == nullptr)
            *slot = Vezod::Material::CreateMaterial(*shader, kBuiltinMaterialHideFlags);
        else if ((*slot)->GetShader() != shader)
            (*slot)->SetShader(shader);
        return;
    }
    // Every render of the path asks again: the message is logged once.
    const std::string message = "This custom render path shader needs to have at least " + std::to_string(minimumPassCount) + " passes.";
    LogRepeatingStringWithFlags(message.c_str(), kError, shader->GetInstanceID());
}

GraphicsSettings::GraphicsSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

GraphicsSettings::~GraphicsSettings()
{
}

void GraphicsSettings::InitializeClass()
{
    RenderManager::InitializeClass();
}

void GraphicsSettings::CleanupClass()
{
    RenderManager::CleanupClass();
}

void GraphicsSettings::SmartReset()
{
    Super::SmartReset();
    // Only the modes are set, after the base class has reset its own part. The shader references
    // beside them keep their values.
    m_Deferred.m_Mode = 1;
    m_DeferredReflections.m_Mode = 1;
    m_LegacyDeferred.m_Mode = 1;
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    for (const PPtr<ShaderVariantCollection>& reference : m_PreloadedShaders)
    {
        // An entry that does not resolve, or resolves to another class, is passed over and the
        // loop goes on with the next collection.
        Object* collection = PPtr<Object>(reference.GetInstanceID());
        if (collection != nullptr && collection->IsDerivedFrom(kShaderVariantCollectionClassID))
            static_cast<ShaderVariantCollection*>(collection)->WarmupShaders();
    }
}

bool GraphicsSettings::IsAlwaysIncludedShader(PPtr<Shader> shader) const
{
    // Instance IDs are compared and the shaders themselves are not used, so an entry can match
    // without its shader being needed here.
    for (const PPtr<Shader>& included : m_AlwaysIncludedShaders)
        if (included.GetInstanceID() == shader.GetInstanceID())
            return true;
    return false;
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    // The base class's data come first, then these fields in a fixed order that reading and
    // writing share through this one function.
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

GraphicsSettings& GetGraphicsSettings()
{
    return *GetGraphicsSettingsPtr();
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kGraphicsSettings);
    // The class is checked before the cast: an empty slot or a manager of another class gives
    // null, which GetGraphicsSettings would dereference.
    return manager != nullptr && manager->IsDerivedFrom(kGraphicsSettingsClassID) ? static_cast<GraphicsSettings*>(manager) : nullptr;
}
