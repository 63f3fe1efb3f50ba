#include "Runtime/Shading/MaterialServices.h"

MaterialServices& GetMaterialServices()
{
    static MaterialServices s_Services;
    return s_Services;
}

Object* GetInstantiatedMaterialService(Object* material, const Object& owner, bool allowInEditMode)
{
    MaterialServices& services = GetMaterialServices();
    return services.getInstantiatedMaterial != nullptr ? services.getInstantiatedMaterial(material, owner, allowInEditMode) : nullptr;
}

Object* GetDefaultDiffuseMaterialService()
{
    MaterialServices& services = GetMaterialServices();
    return services.getDefaultDiffuseMaterial != nullptr ? services.getDefaultDiffuseMaterial() : nullptr;
}
