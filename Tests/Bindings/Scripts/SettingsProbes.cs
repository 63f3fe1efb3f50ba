using System;
using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // What scripts do with the render and quality settings and the occlusion
    // components.
    public static partial class Calls
    {
        static string SetNum(float value)
        {
            return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        // Each value set as the frame queue's length, then read back.
        public static string SetQueuedFrames(object unused, object unused2)
        {
            int[] values = { 25, -5, 3, 10, -1, -2, 11 };
            var parts = new List<string>();
            foreach (int value in values)
            {
                QualitySettings.maxQueuedFrames = value;
                parts.Add(QualitySettings.maxQueuedFrames.ToString());
            }
            return string.Join(" ", parts.ToArray());
        }

        // The level after each change: past the top, past the bottom, and the
        // steps at both ends.
        public static string SetQualityLevels(object unused, object unused2)
        {
            string text = string.Join(",", QualitySettings.names) + " " + QualitySettings.GetQualityLevel();
            QualitySettings.currentLevel = 99;
            text += " " + QualitySettings.currentLevel;
            QualitySettings.IncreaseLevel();
            text += " " + QualitySettings.currentLevel;
            QualitySettings.SetQualityLevel(-4, false);
            text += " " + QualitySettings.currentLevel;
            QualitySettings.DecreaseLevel(true);
            text += " " + QualitySettings.currentLevel;
            QualitySettings.IncreaseLevel(true);
            return text + " " + QualitySettings.GetQualityLevel();
        }

        // Values of the current level, written then read.
        public static string SetQualityValues(object unused, object unused2)
        {
            QualitySettings.currentLevel = 99;
            QualitySettings.shadowDistance = 42.5f;
            QualitySettings.shadowCascades = 4;
            QualitySettings.shadowCascade4Split = new Vector3(0.1f, 0.3f, 0.6f);
            QualitySettings.masterTextureLimit = 1;
            QualitySettings.anisotropicFiltering = AnisotropicFiltering.ForceEnable;
            QualitySettings.shadowProjection = ShadowProjection.CloseFit;
            QualitySettings.blendWeights = BlendWeights.TwoBones;
            QualitySettings.softVegetation = true;
            QualitySettings.pixelLightCount = 3;
            QualitySettings.vSyncCount = 2;
            return QualitySettings.currentLevel + " " + SetNum(QualitySettings.shadowDistance) + " " + QualitySettings.shadowCascades + " "
                + SetNum(QualitySettings.shadowCascade4Split.y) + " " + QualitySettings.masterTextureLimit + " "
                + QualitySettings.anisotropicFiltering + " " + QualitySettings.shadowProjection + " "
                + QualitySettings.blendWeights + " " + QualitySettings.softVegetation + " "
                + QualitySettings.pixelLightCount + " " + QualitySettings.vSyncCount + " "
                + QualitySettings.desiredColorSpace + " " + QualitySettings.activeColorSpace;
        }

        // ambientLight and ambientSkyColor are one colour under two names.
        public static string SetRenderSettingsValues(object skybox, object unused)
        {
            RenderSettings.ambientLight = new Color(0.25f, 0.5f, 0.75f, 1f);
            string text = SetNum(RenderSettings.ambientSkyColor.b);
            RenderSettings.ambientSkyColor = new Color(1f, 0f, 0f, 1f);
            text += " " + SetNum(RenderSettings.ambientLight.r) + " " + SetNum(RenderSettings.ambientLight.b);
            RenderSettings.fog = true;
            RenderSettings.fogMode = FogMode.ExponentialSquared;
            RenderSettings.fogDensity = 0.125f;
            RenderSettings.ambientMode = AmbientMode.Trilight;
            text += " " + RenderSettings.fog + " " + RenderSettings.fogMode + " " + SetNum(RenderSettings.fogDensity) + " "
                + RenderSettings.ambientMode;
            text += " " + (RenderSettings.skybox == null);
            RenderSettings.skybox = (Material)skybox;
            text += " " + (RenderSettings.skybox != null ? RenderSettings.skybox.name : "-");
            SphericalHarmonicsL2 probe = new SphericalHarmonicsL2();
            probe.AddAmbientLight(new Color(0.5f, 0.25f, 0f, 1f));
            RenderSettings.ambientProbe = probe;
            text += " " + (RenderSettings.ambientProbe[1, 0] == probe[1, 0] && probe[1, 0] != 0f);
            RenderSettings.Reset();
            return text + " " + RenderSettings.fog + " " + (RenderSettings.skybox == null);
        }

        public static string SetOcclusion(OcclusionArea area, OcclusionPortal portal)
        {
            area.center = new Vector3(1, 2, 3);
            area.size = new Vector3(4, 5, 6);
            portal.open = false;
            string text = SetNum(area.center.z) + " " + SetNum(area.size.x) + " " + portal.open;
            portal.open = true;
            return text + " " + portal.open;
        }

        public static string SetDestroyedArea(OcclusionArea area, object unused)
        {
            try
            {
                return "no exception " + area.center;
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }
    }
}
