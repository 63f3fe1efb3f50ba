// What code that keeps materials by reference only asks of the material class:
// renderers (and the binaries of their tests) link the shading code but not the
// material class, which comes with the shader and texture classes and the
// scripting host behind them. The material class sets the slot when its class
// is initialised and clears it at its cleanup; until then each answers null.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

class Object;

class IMaterialServices
{
public:
    virtual ~IMaterialServices() {}
    // The owner's own copy of the material (of the default diffuse material for
    // null), made when the material is not one already.
    virtual Object* GetInstantiatedMaterial(Object* material, const Object& owner, bool allowInEditMode) = 0;
    // The shared material primitives draw with.
    virtual Object* GetDefaultDiffuseMaterial() = 0;
    // A material's own property values, before anything overrides them (the
    // renderers' animation bindings read them).
    virtual bool HasProperty(Object& material, Rizuzev::FastPropertyName name) = 0;
    virtual float GetFloat(Object& material, Rizuzev::FastPropertyName name) = 0;
    virtual ColorRGBAf GetColor(Object& material, Rizuzev::FastPropertyName name) = 0;
};
IMaterialServices* GetMaterialServices();
void SetMaterialServices(IMaterialServices* services);

// Through the services; null without the material class.
Object* GetInstantiatedMaterialService(Object* material, const Object& owner, bool allowInEditMode);
Object* GetDefaultDiffuseMaterialService();
// Through the services: false, 0 and a zero colour without the material class.
bool MaterialHasProperty(Object& material, Rizuzev::FastPropertyName name);
float MaterialGetFloat(Object& material, Rizuzev::FastPropertyName name);
ColorRGBAf MaterialGetColor(Object& material, Rizuzev::FastPropertyName name);
