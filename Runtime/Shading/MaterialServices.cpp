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

bool MaterialHasProperty(Object& material, Rizuzev::FastPropertyName name)
{
    const MaterialServices& services = GetMaterialServices();
    return services.hasProperty != nullptr && services.hasProperty(material, name);
}

float MaterialGetFloat(Object& material, Rizuzev::FastPropertyName name)
{
    const MaterialServices& services = GetMaterialServices();
    return services.getFloat != nullptr ? services.getFloat(material, name) : 0.0f;
}

ColorRGBAf MaterialGetColor(Object& material, Rizuzev::FastPropertyName name)
{
    const MaterialServices& services = GetMaterialServices();
    return services.getColor != nullptr ? services.getColor(material, name) : ColorRGBAf(0, 0, 0, 0);
}
