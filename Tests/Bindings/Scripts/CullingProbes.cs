using System;
using System.Collections.Generic;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // What scripts do with LOD groups, culling groups and gradients: set LODs
    // and meet the refusals, make a group of spheres culled by a camera and log
    // its events, and evaluate and edit a gradient.
    public static partial class Calls
    {
        static string CullNum(float value)
        {
            return value.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        }

        static string CullAttempt(Func<string> query)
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

        static string Heights(LODGroup group)
        {
            var parts = new List<string>();
            foreach (LOD lod in group.GetLODs())
                parts.Add(CullNum(lod.screenRelativeTransitionHeight) + "/" + lod.renderers.Length);
            return string.Join(" ", parts.ToArray());
        }

        // The group's game object carries a LOD group; the second object is a renderer.
        public static string LODGroupSetLODs(object groupObject, object rendererObject)
        {
            LODGroup group = (LODGroup)groupObject;
            Renderer renderer = (Renderer)rendererObject;
            var results = new List<string>();
            var ten = new LOD[10];
            for (int i = 0; i < 10; ++i)
                ten[i] = new LOD(0.9f - 0.09f * i, new Renderer[] { renderer });
            group.SetLODs(ten);
            results.Add(group.lodCount.ToString());
            group.SetLODs(new LOD[] { new LOD(1.5f, new Renderer[] { renderer, null }), new LOD(0.3f, null), new LOD(0.0f, new Renderer[0]) });
            results.Add(Heights(group));
            group.SetLODs(new LOD[] { new LOD(0.5f, null), new LOD(0.5f, null) });
            results.Add(Heights(group));
            results.Add(CullAttempt(() => { LODGroup.crossFadeAnimationDuration = 0.0f; return "set"; }));
            LODGroup.crossFadeAnimationDuration = 0.25f;
            results.Add(CullNum(LODGroup.crossFadeAnimationDuration));
            LODGroup.crossFadeAnimationDuration = 0.5f;
            group.fadeMode = LODFadeMode.CrossFade;
            group.animateCrossFading = true;
            group.size = 4.0f;
            group.localReferencePoint = new Vector3(1, 2, 3);
            results.Add(group.fadeMode + "," + group.animateCrossFading + "," + CullNum(group.size) + "," + group.localReferencePoint.y);
            group.ForceLOD(1);
            group.ForceLOD(-1);
            group.enabled = false;
            results.Add(group.enabled.ToString());
            group.enabled = true;
            return string.Join("|", results.ToArray());
        }

        static CullingGroup s_CullingGroup;
        static BoundingSphere[] s_Spheres;
        static StringBuilder s_CullingLog = new StringBuilder();
        static int s_VisibleEvents, s_InvisibleEvents, s_Calls;

        // 10,000 spheres on a grid of rows in front of the camera, two distance limits.
        public static string CullingGroupStart(object cameraObject, object unused)
        {
            s_CullingGroup = new CullingGroup();
            s_CullingGroup.targetCamera = (Camera)cameraObject;
            s_Spheres = new BoundingSphere[10000];
            for (int i = 0; i < s_Spheres.Length; ++i)
                s_Spheres[i] = new BoundingSphere(new Vector3((i % 100) - 50, ((i / 100) % 10) - 5, (i / 1000) * 12 - 30), 0.25f + (i % 7) * 0.1f);
            s_CullingGroup.SetBoundingSpheres(s_Spheres);
            s_CullingGroup.SetBoundingDistances(new float[] { 30.0f, 60.0f });
            s_CullingGroup.SetDistanceReferencePoint(new Vector3(0, 0, 0));
            s_CullingGroup.onStateChanged = delegate(CullingGroupEvent e)
            {
                if (e.isVisible)
                    ++s_VisibleEvents;
                else
                    ++s_InvisibleEvents;
                if (e.index < 3)
                    s_CullingLog.Append(e.index + ":" + e.isVisible + ":" + e.currentDistance + " ");
            };
            return s_CullingGroup.enabled + "," + (s_CullingGroup.targetCamera == (Camera)cameraObject);
        }

        // Visibility and band of every sphere as one string of digits (band, +4 when visible).
        public static string CullingGroupStates(object unused, object unused2)
        {
            var states = new StringBuilder(s_Spheres.Length);
            for (int i = 0; i < s_Spheres.Length; ++i)
                states.Append((char)('0' + s_CullingGroup.GetDistance(i) + (s_CullingGroup.IsVisible(i) ? 4 : 0)));
            int[] visible = new int[s_Spheres.Length];
            int found = s_CullingGroup.QueryIndices(true, visible, 0);
            return s_VisibleEvents + "," + s_InvisibleEvents + "," + found + "|" + s_CullingLog + "|" + states;
        }

        // Moves every sphere out of view and far away: the visible ones report their loss.
        public static string CullingGroupMoveAway(object unused, object unused2)
        {
            for (int i = 0; i < s_Spheres.Length; ++i)
                s_Spheres[i].position = new Vector3(0, 0, -500);
            s_VisibleEvents = s_InvisibleEvents = 0;
            return "moved";
        }

        public static string CullingGroupRefusals(object unused, object unused2)
        {
            var results = new List<string>();
            results.Add(CullAttempt(() => s_CullingGroup.IsVisible(s_Spheres.Length).ToString()));
            results.Add(CullAttempt(() => s_CullingGroup.QueryIndices(true, null, -1).ToString()));
            results.Add(CullAttempt(() => s_CullingGroup.GetDistance(-1).ToString()));
            s_CullingGroup.Dispose();
            s_CullingGroup.Dispose();
            results.Add(CullAttempt(() => s_CullingGroup.IsVisible(-1).ToString()));
            results.Add(CullAttempt(() => s_CullingGroup.IsVisible(0).ToString()));
            results.Add(CullAttempt(() => s_CullingGroup.enabled.ToString()));
            return string.Join("|", results.ToArray());
        }

        public static string GradientCalls(object unused, object unused2)
        {
            var results = new List<string>();
            var gradient = new Gradient();
            gradient.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(1, 0, 0, 1), 0.0f), new GradientColorKey(new Color(0, 0, 1, 1), 1.0f) },
                             new GradientAlphaKey[] { new GradientAlphaKey(1.0f, 0.0f), new GradientAlphaKey(0.2f, 1.0f) });
            foreach (float t in new float[] { -3.0f, 0.0f, 0.3f, 0.75f, 1.0f, 7.0f })
            {
                Color c = gradient.Evaluate(t);
                results.Add(CullNum(c.r) + " " + CullNum(c.g) + " " + CullNum(c.b) + " " + CullNum(c.a));
            }
            var nine = new GradientColorKey[9];
            for (int i = 0; i < 9; ++i)
                nine[i] = new GradientColorKey(new Color(0, 1, 0, 0.5f), i / 8.0f);
            gradient.colorKeys = nine;
            GradientColorKey[] keys = gradient.colorKeys;
            results.Add(keys.Length + " " + CullNum(keys[0].color.r) + " " + CullNum(keys[1].color.a) + " " + CullNum(keys[1].time));
            gradient.alphaKeys = new GradientAlphaKey[] { new GradientAlphaKey(0.5f, 0.5f) };
            results.Add(gradient.alphaKeys.Length + " " + CullNum(gradient.alphaKeys[0].alpha));
            gradient.SetKeys(null, new GradientAlphaKey[0]);
            results.Add(gradient.colorKeys.Length.ToString());
            return string.Join("|", results.ToArray());
        }
    }
}
