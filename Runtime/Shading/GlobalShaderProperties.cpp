#include "Runtime/Shading/GlobalShaderProperties.h"

#include <cmath>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Shaders/BuiltinShaderParams.h"

namespace Rizuzev
{
    namespace
    {
        const float kGlobalPi = 3.1415927f;

        // sRGB to linear, in single precision at every call: up to 1 through the
        // sRGB curve (the constants below are already ((c + 0.055) / 1.055)), above
        // 1 as c^2.2.
        float ToLinearBase(float base)
        {
            return powf(base, 2.4f);
        }

        float ClampDelta(float v, float lo, float hi)
        {
            return v < lo ? lo : (v > hi ? hi : v);
        }

        struct VectorIndices
        {
            int time, sinTime, cosTime, piTime, deltaTime, grey, twice, luminance, lightGamma, dielectric;
        };

        // The built-in vector indices by name; -1 for a name the table lacks.
        const VectorIndices& GlobalVectorIndices()
        {
            static const VectorIndices indices = [] {
                auto find = [](const char* name) {
                    int index = -1;
                    return IsVectorBuiltinParam(name, &index) ? index : -1;
                };
                return VectorIndices{find("_Time"),
                                     find("_SinTime"),
                                     find("_CosTime"),
                                     find("_PiTime"),
                                     find("vezod_DeltaTime"),
                                     find("vezod_ColorSpaceGrey"),
                                     find("vezod_ColorSpaceDouble"),
                                     find("vezod_ColorSpaceLuminance"),
                                     find("vezod_LightGammaCorrectionConsts"),
                                     find("vezod_ColorSpaceDielectricSpec")};
            }();
            return indices;
        }

        void SetBuiltinVector(BuiltinShaderParamValues& values, int index, const Vector4f& value)
        {
            if (index >= 0 && index < kShaderVecCount)
                values.SetVectorParam(static_cast<BuiltinShaderVectorParam>(index), value);
        }
    }

    void UpdateGlobalShaderProperties(float time, const ShaderFrameTimes& clock)
    {
        GfxDevice* device = GetUncheckedGfxDevice();
        if (!device)
            return;
        BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
        const VectorIndices& at = GlobalVectorIndices();

        // NaN fails the comparison and takes the clock's time too.
        const float t = time >= 0.0f ? time : static_cast<float>(clock.timeSinceLevelLoad);
        const float dt = ClampDelta(clock.deltaTime, 0.005f, 0.2f);
        const float sdt = ClampDelta(clock.smoothDeltaTime, 0.005f, 0.2f);
        SetBuiltinVector(values, at.time, Vector4f(0.05f * t, t, 2.0f * t, 3.0f * t));
        SetBuiltinVector(values, at.sinTime, Vector4f(sinf(t / 8.0f), sinf(t / 4.0f), sinf(t / 2.0f), sinf(t)));
        SetBuiltinVector(values, at.cosTime, Vector4f(cosf(t / 8.0f), cosf(t / 4.0f), cosf(t / 2.0f), cosf(t)));
        SetBuiltinVector(values, at.piTime, Vector4f(fmodf(t, kGlobalPi), fmodf(2.0f * t, kGlobalPi), fmodf(3.0f * t, kGlobalPi), fmodf(4.0f * t, kGlobalPi)));
        SetBuiltinVector(values, at.deltaTime, Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

        const int space = GetActiveColorSpace();
        if (space == kLinearColorSpace)
        {
            const float grey = ToLinearBase(0.5260664f);
            const float twice = powf(2.0f, 2.2f);
            const float dielectric = ToLinearBase(0.2615377f);
            SetBuiltinVector(values, at.grey, Vector4f(grey, grey, grey, 0.5f));
            SetBuiltinVector(values, at.twice, Vector4f(twice, twice, twice, 2.0f));
            SetBuiltinVector(values, at.luminance, Vector4f(ToLinearBase(0.2606635f), ToLinearBase(0.722275f), ToLinearBase(0.1194313f), 1.0f));
            SetBuiltinVector(values, at.dielectric, Vector4f(dielectric, dielectric, dielectric, 1.0f - dielectric));
        }
        else
        {
            const float dielectric = 0.2209223f;
            SetBuiltinVector(values, at.grey, Vector4f(0.5f, 0.5f, 0.5f, 0.5f));
            SetBuiltinVector(values, at.twice, Vector4f(2.0f, 2.0f, 2.0f, 2.0f));
            SetBuiltinVector(values, at.luminance, Vector4f(0.22f, 0.707f, 0.071f, 0.0f));
            SetBuiltinVector(values, at.dielectric, Vector4f(dielectric, dielectric, dielectric, 1.0f - dielectric));
        }
        // The light gamma constants test for gamma space itself: before the
        // settings exist (-1) they take the linear-space values.
        if (space == kGammaColorSpace)
            SetBuiltinVector(values, at.lightGamma, Vector4f(ToLinearBase(0.796586f), ToLinearBase(0.2029905f), powf(8.0f, 2.2f), ToLinearBase(0.8084214f)));
        else
            SetBuiltinVector(values, at.lightGamma, Vector4f(0.7853982f, 0.1591549f, 8.0f, 0.7978845f));
    }
}
