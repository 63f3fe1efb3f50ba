using System;
using VezodEngine;

namespace BindingProbes
{
    // Light components driven from a script: the clamping setters, the setters
    // that store as given, the refused render mode and the light list by layer.
    public static partial class Calls
    {
        static string LightOutcome(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // One property set to a value, read back.
        public static string LightSetting(object target, object setting)
        {
            Light light = (Light)target;
            string[] parts = ((string)setting).Split(' ');
            float value = float.Parse(parts[1], System.Globalization.CultureInfo.InvariantCulture);
            switch (parts[0])
            {
                case "range": light.range = value; return light.range.ToString("R");
                case "spotAngle": light.spotAngle = value; return light.spotAngle.ToString("R");
                case "cookieSize": light.cookieSize = value; return light.cookieSize.ToString("R");
                case "shadowBias": light.shadowBias = value; return light.shadowBias.ToString("R");
                case "shadowNormalBias": light.shadowNormalBias = value; return light.shadowNormalBias.ToString("R");
                case "shadowStrength": light.shadowStrength = value; return light.shadowStrength.ToString("R");
                case "bounceIntensity": light.bounceIntensity = value; return light.bounceIntensity.ToString("R");
                case "intensity": light.intensity = value; return light.intensity.ToString("R");
                case "renderMode": return LightOutcome(() => light.renderMode = (LightRenderMode)(int)value) + " " + (light == null ? "-" : light.renderMode.ToString());
            }
            return "unknown setting";
        }

        public static string LightFields(object target, object unused)
        {
            Light light = (Light)target;
            light.type = LightType.Point;
            light.color = new Color(0.25f, 0.5f, 1f, 1f);
            light.shadows = LightShadows.Soft;
            light.cullingMask = 0x12;
            light.alreadyLightmapped = true;
            light.cookie = null;
            return light.type + " " + light.color.g + " " + light.shadows + " " + light.cullingMask + " " + light.alreadyLightmapped + " "
                + (light.cookie == null) + " " + (light.flare == null) + " " + light.shadowSoftness + " " + light.shadowSoftnessFade;
        }

        // What a light whose component is gone answers and raises.
        public static string DestroyedLight(object target, object unused)
        {
            Light light = (Light)target;
            return light.shadowSoftness + " " + light.shadowSoftnessFade + " "
                + LightOutcome(() => light.renderMode = (LightRenderMode)3) + " "
                + LightOutcome(() => light.renderMode = LightRenderMode.ForcePixel) + " "
                + LightOutcome(() => { float r = light.range; });
        }

        public static string PixelLightCount(object count, object unused)
        {
            int before = Light.pixelLightCount;
            Light.pixelLightCount = int.Parse((string)count);
            return before + " " + Light.pixelLightCount;
        }

        // The names of the lights of the type whose culling mask holds the layer.
        public static string LightsOnLayer(object type, object layer)
        {
            Light[] lights = Light.GetLights((LightType)Enum.Parse(typeof(LightType), (string)type), int.Parse((string)layer));
            string text = lights.Length.ToString();
            foreach (Light light in lights)
                text += " " + light.name;
            return text;
        }
    }
}
