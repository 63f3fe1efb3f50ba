// The material class's side of MaterialPropertyAccess, installed by the
// runtime's initialisers wherever the material class is linked.
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/MaterialPropertyAccess.h"

namespace
{
// The cast is unchecked: callers test IsDerivedFrom(kMaterialClassID) first.
Vezod::Material& AsMaterial(Object& object)
{
    return static_cast<Vezod::Material&>(object);
}

// An object of another class answers false here, and 0 or a zero colour below, just as it would
// with an empty table.
bool HasProperty(Object& material, Rizuzev::FastPropertyName name)
{
    return material.IsDerivedFrom(kMaterialClassID) && AsMaterial(material).HasProperty(name);
}

float GetFloat(Object& material, Rizuzev::FastPropertyName name)
{
    return material.IsDerivedFrom(kMaterialClassID) ? AsMaterial(material).GetFloat(name) : 0.0f;
}

ColorRGBAf GetColor(Object& material, Rizuzev::FastPropertyName name)
{
    return material.IsDerivedFrom(kMaterialClassID) ? AsMaterial(material).GetColor(name) : ColorRGBAf(0, 0, 0, 0);
}

void InstallMaterialPropertyAccess(void*)
{
    MaterialPropertyAccess& access = GetMaterialPropertyAccess();
    access.hasProperty = &HasProperty;
    access.getFloat = &GetFloat;
    access.getColor = &GetColor;
}

void RemoveMaterialPropertyAccess(void*)
{
    // A default-constructed table has three null pointers, so later reads take the fallbacks
    // instead of calling into the material class.
    GetMaterialPropertyAccess() = MaterialPropertyAccess();
}

// Constructed during static initialisation, it hands over both callbacks, which have internal
// linkage and cannot be named from other files.
RegisterRuntimeInitializeAndCleanup s_MaterialPropertyAccessRegistration(InstallMaterialPropertyAccess, RemoveMaterialPropertyAccess);
}
