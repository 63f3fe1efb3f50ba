// Reading a material's property values from code that keeps materials by
// reference only: the renderers' animation bindings read the value a material
// gives an animated property before anything overrides it. Renderers (and
// their tests) link the shading code but not the material class, which comes
// with the shader and texture classes and the scripting host behind them, so
// the material class installs these when its code is linked; until then every
// read answers "no such property".
#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Shading/FastPropertyName.h"

class Object;

struct MaterialPropertyAccess
{
    bool (*hasProperty)(Object& material, Rizuzev::FastPropertyName name) = nullptr;
    float (*getFloat)(Object& material, Rizuzev::FastPropertyName name) = nullptr;
    ColorRGBAf (*getColor)(Object& material, Rizuzev::FastPropertyName name) = nullptr;
};
MaterialPropertyAccess& GetMaterialPropertyAccess();

// Through the table: false, 0 and a zero colour without the material class.
bool MaterialHasProperty(Object& material, Rizuzev::FastPropertyName name);
float MaterialGetFloat(Object& material, Rizuzev::FastPropertyName name);
ColorRGBAf MaterialGetColor(Object& material, Rizuzev::FastPropertyName name);
