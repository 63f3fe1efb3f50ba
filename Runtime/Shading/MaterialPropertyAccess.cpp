/*
 * Answers material property reads by forwarding them through one shared table of function
 * pointers, checking each pointer separately and giving a fixed fallback where it is null.
 */
#include "Runtime/Shading/MaterialPropertyAccess.h"

MaterialPropertyAccess& GetMaterialPropertyAccess()
{
    // Built on the first call, so code that runs during static initialisation can already use the
    // table.
    static MaterialPropertyAccess s_Access;
    return s_Access;
}

bool MaterialHasProperty(Object& material, Rizuzev::FastPropertyName name)
{
    const MaterialPropertyAccess& access = GetMaterialPropertyAccess();
    return access.hasProperty != nullptr && access.hasProperty(material, name);
}

float MaterialGetFloat(Object& material, Rizuzev::FastPropertyName name)
{
    const MaterialPropertyAccess& access = GetMaterialPropertyAccess();
    return access.getFloat != nullptr ? access.getFloat(material, name) : 0.0f;
}

ColorRGBAf MaterialGetColor(Object& material, Rizuzev::FastPropertyName name)
{
    const MaterialPropertyAccess& access = GetMaterialPropertyAccess();
    return access.getColor != nullptr ? access.getColor(material, name) : ColorRGBAf(0, 0, 0, 0);
}
