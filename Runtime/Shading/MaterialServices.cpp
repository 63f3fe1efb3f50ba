/*
 * Forwards material requests to the installed IMaterialServices, so that callers need no link to
 * the material class. Each function tests the slot on every call, so services may be set or
 * cleared between calls.
 */
#include "Runtime/Shading/MaterialServices.h"

#include "Runtime/Core/Utilities/InterfaceSlot.h"

// The functions below read s_Services directly; other code goes through the getter and setter
// named here.
VEZOD_INTERFACE_SLOT(IMaterialServices, s_Services, GetMaterialServices, SetMaterialServices);

Object* GetInstantiatedMaterialService(Object* material, const Object& owner, bool allowInEditMode)
{
    return s_Services != nullptr ? s_Services->GetInstantiatedMaterial(material, owner, allowInEditMode) : nullptr;
}

Object* GetDefaultDiffuseMaterialService()
{
    return s_Services != nullptr ? s_Services->GetDefaultDiffuseMaterial() : nullptr;
}

bool MaterialHasProperty(Object& material, Rizuzev::FastPropertyName name)
{
    return s_Services != nullptr && s_Services->HasProperty(material, name);
}

float MaterialGetFloat(Object& material, Rizuzev::FastPropertyName name)
{
    return s_Services != nullptr ? s_Services->GetFloat(material, name) : 0.0f;
}

ColorRGBAf MaterialGetColor(Object& material, Rizuzev::FastPropertyName name)
{
    return s_Services != nullptr ? s_Services->GetColor(material, name) : ColorRGBAf(0, 0, 0, 0);
}
