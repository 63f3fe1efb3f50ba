using System;
using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // What scripts do with the screen, the scene's lightmaps and light probes,
    // and frustum planes.
    public static partial class Calls
    {
        static string ScrAttempt(Func<string> query)
        {
            try
            {
                return query();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        static string ScrNum(float value)
        {
            return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        public static string ScrScreen(object unused, object unused2)
        {
            Resolution current = Screen.currentResolution;
            Resolution[] all = Screen.resolutions;
            string text = current.width + "x" + current.height + " " + Screen.width + " " + all.Length + " " + Screen.fullScreen;
            // The state it already has: no request.
            Screen.fullScreen = false;
            Screen.autorotateToLandscapeLeft = true;
            Screen.autorotateToPortrait = false;
            Screen.sleepTimeout = 30;
            return text + " " + Screen.autorotateToLandscapeLeft + " " + Screen.autorotateToPortrait + " "
                + Screen.autorotateToLandscapeRight;
        }

        public static string ScrRequestFullScreen(object unused, object unused2)
        {
            Screen.fullScreen = true;
            // Already asked for: no second request.
            Screen.fullScreen = true;
            return Screen.fullScreen.ToString();
        }

        // Each mode set in turn, then read back (or the refusal).
        public static string ScrLightmapsModes(object unused, object unused2)
        {
            var parts = new List<string>();
            foreach (int mode in new int[] { 2, 3, -1, 0 })
                parts.Add(ScrAttempt(() => { LightmapSettings.lightmapsMode = (LightmapsMode)mode; return LightmapSettings.lightmapsMode.ToString(); }));
            LightmapSettings.lightmapsModeLegacy = LightmapsModeLegacy.Directional;
            parts.Add(LightmapSettings.lightmapsModeLegacy.ToString());
            return string.Join(" | ", parts.ToArray());
        }

        // Two slots set from textures, read back twice; then a null element.
        public static string ScrLightmaps(object first, object second)
        {
            Texture2D a = (Texture2D)first;
            Texture2D b = (Texture2D)second;
            string text = LightmapSettings.lightmaps.Length.ToString();
            var one = new LightmapData();
            one.lightmapFar = a;
            one.lightmapNear = b;
            var two = new LightmapData();
            two.lightmapNear = a;
            LightmapSettings.lightmaps = new LightmapData[] { one, two };
            LightmapData[] read = LightmapSettings.lightmaps;
            LightmapData[] again = LightmapSettings.lightmaps;
            text += " " + read.Length + " " + read[0].lightmapFar.name + " " + read[0].lightmapNear.name + " "
                + (read[1].lightmapFar == null) + " " + read[1].lightmapNear.name + " " + ((object)read[0] != (object)again[0]);
            text += " | " + ScrAttempt(() => { LightmapSettings.lightmaps = new LightmapData[] { one, null }; return "none"; });
            return text + " " + LightmapSettings.lightmaps.Length;
        }

        public static string ScrClearLightmaps(object unused, object unused2)
        {
            LightmapSettings.lightmaps = null;
            return LightmapSettings.lightmaps.Length.ToString();
        }

        // The interpolated probe with the scene's probes as they are, into an
        // output that starts non-zero.
        public static string ScrInterpolated(object renderer, object unused)
        {
            SphericalHarmonicsL2 probe = new SphericalHarmonicsL2();
            probe.AddAmbientLight(new Color(1f, 1f, 1f, 1f));
            float before = probe[0, 0];
            LightProbes.GetInterpolatedProbe(new Vector3(0.25f, 0.25f, 0.25f), (Renderer)renderer, out probe);
            return (probe[0, 0] == before && before != 0f).ToString();
        }

        public static string ScrLightProbes(object unused, object unused2)
        {
            LightProbes probes = LightmapSettings.lightProbes;
            if (probes == null)
                return "none";
            string text = probes.count + " " + probes.cellCount + " " + probes.positions.Length + " " + ScrNum(probes.positions[1].x)
                + " " + probes.bakedProbes.Length;
            text += " | " + ScrAttempt(() => { probes.bakedProbes = new SphericalHarmonicsL2[2]; return "none"; });
            text += " | " + ScrAttempt(() => { probes.bakedProbes = null; return "none"; });
            SphericalHarmonicsL2[] baked = new SphericalHarmonicsL2[probes.count];
            baked[2].AddAmbientLight(new Color(0.5f, 0f, 0f, 1f));
            probes.bakedProbes = baked;
            return text + " | " + ScrNum(probes.bakedProbes[2][0, 0]);
        }

        public static string ScrPlanes(object unused, object unused2)
        {
            Matrix4x4 identity = new Matrix4x4();
            identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1f;
            Plane[] five = new Plane[5];
            five[0].distance = 7f;
            // The extraction itself, as the public call reaches it.
            var extract = typeof(GeometryUtility).GetMethod("Internal_ExtractPlanes",
                System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static);
            string text = ScrAttempt(() =>
            {
                try
                {
                    extract.Invoke(null, new object[] { five, identity });
                }
                catch (System.Reflection.TargetInvocationException e)
                {
                    throw e.InnerException;
                }
                return "none";
            });
            text += " " + ScrNum(five[0].distance);
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(identity);
            text += " | " + planes.Length;
            foreach (Plane p in planes)
                text += " (" + ScrNum(p.normal.x) + "," + ScrNum(p.normal.y) + "," + ScrNum(p.normal.z) + "," + ScrNum(p.distance) + ")";
            text += " | " + GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(0.5f, 0f, 0f), new Vector3(0.2f, 0.2f, 0.2f)));
            text += " " + GeometryUtility.TestPlanesAABB(planes, new Bounds(new Vector3(3f, 0f, 0f), new Vector3(0.2f, 0.2f, 0.2f)));
            return text;
        }
    }
}
