// What code that keeps materials by reference only asks of the material class:
// renderers (and the binaries of their tests) link the shading code but not the
// material class, which comes with the shader and texture classes and the
// scripting host behind them. The material class fills these in when its class
// is initialised and empties them at its cleanup; until then each answers null.
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"

class Object;

struct MaterialServices
{
    // The owner's own copy of the material (of the default diffuse material for
    // null), made when the material is not one already.
    Object* (*getInstantiatedMaterial)(Object* material, const Object& owner, bool allowInEditMode) = nullptr;
    // The shared material primitives draw with.
    Object* (*getDefaultDiffuseMaterial)() = nullptr;
    // A material's own property values, before anything overrides them (the
    // renderers' animation bindings read them).
    bool (*hasProperty)(Object& material, Rizuzev::FastPropertyName name) = nullptr;
    float (*getFloat)(Object& material, Rizuzev::FastPropertyName name) = nullptr;
    ColorRGBAf (*getColor)(Object& material, Rizuzev::FastPropertyName name) = nullptr;
};
MaterialServices& GetMaterialServices();

// Through the services; null without the material class.
Object* GetInstantiatedMaterialService(Object* material, const Object& owner, bool allowInEditMode);
Object* GetDefaultDiffuseMaterialService();
// Through the services: false, 0 and a zero colour without the material class.
bool MaterialHasProperty(Object& material, Rizuzev::FastPropertyName name);
float MaterialGetFloat(Object& material, Rizuzev::FastPropertyName name);
ColorRGBAf MaterialGetColor(Object& material, Rizuzev::FastPropertyName name);
