using System;
using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Rendering;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    // What scripts do with renderers: sorting, shadows, material lists and
    // their copies, lightmap and probe settings, property blocks, the closest
    // reflection probes; and with skinned mesh renderers: bones and meshes.
    public static partial class Calls
    {
        static string RndAttempt(Func<string> query)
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

        static string RndName(Object o)
        {
            return o == null ? "-" : o.name;
        }

        // Each value set as the sorting order, then read back.
        // The renderer's world bounds as the script reads them: centre, then
        // extents, each to three decimals.
        public static string RndBounds(Renderer renderer, object unused)
        {
            Bounds b = renderer.bounds;
            Func<float, string> f = v => v.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
            return f(b.center.x) + "," + f(b.center.y) + "," + f(b.center.z) + "," + f(b.extents.x) + "," + f(b.extents.y) + "," + f(b.extents.z);
        }

        // A sprite of 64 by 64 pixels at 32 pixels a unit, pivot in the
        // middle, given to the sprite renderer; then its bounds.
        public static string RndSpriteBounds(Renderer renderer, object unused)
        {
            var texture = new Texture2D(64, 64);
            ((SpriteRenderer)renderer).sprite = Sprite.Create(texture, new Rect(0, 0, 64, 64), new Vector2(0.5f, 0.5f), 32);
            return RndBounds(renderer, null);
        }

        // Two particles, at the origin and at (2, 0, 0), handed to the legacy
        // emitter the renderer draws; then the renderer's bounds.
        public static string RndLegacyParticleBounds(Renderer renderer, object unused)
        {
            var first = new Particle();
            first.position = new Vector3(0, 0, 0);
            first.energy = 5;
            first.startEnergy = 5;
            first.size = 1;
            var second = first;
            second.position = new Vector3(2, 0, 0);
            renderer.GetComponent<ParticleEmitter>().particles = new Particle[] { first, second };
            return RndBounds(renderer, null);
        }

        public static string RndSortingOrders(Renderer renderer, object unused)
        {
            int[] values = { 40000, -1, 32767, -32768, 32768, 65536, -40000 };
            var parts = new List<string>();
            foreach (int value in values)
            {
                renderer.sortingOrder = value;
                parts.Add(renderer.sortingOrder.ToString());
            }
            return string.Join(" ", parts.ToArray());
        }

        public static string RndShadows(Renderer renderer, object unused)
        {
            renderer.shadowCastingMode = ShadowCastingMode.TwoSided;
            string text = renderer.shadowCastingMode + " " + renderer.castShadows;
            renderer.castShadows = true;
            text += " " + renderer.shadowCastingMode;
            renderer.castShadows = false;
            text += " " + renderer.shadowCastingMode + " " + renderer.castShadows;
            renderer.receiveShadows = false;
            text += " " + renderer.receiveShadows;
            renderer.receiveShadows = true;
            return text + " " + renderer.receiveShadows;
        }

        // The materials given in order (a destroyed one among them), read back
        // as shared materials, then as the renderer's own copies.
        public static string RndMaterialLists(Renderer renderer, object materials)
        {
            Material[] given = (Material[])materials;
            renderer.sharedMaterials = given;
            Material[] shared = renderer.sharedMaterials;
            var names = new List<string>();
            foreach (Material m in shared)
                names.Add(RndName(m));
            string text = shared.Length + " " + string.Join(",", names.ToArray());
            Material[] copies = renderer.materials;
            Material[] after = renderer.sharedMaterials;
            bool copiesInSlots = copies.Length == after.Length;
            for (int i = 0; i < copies.Length && copiesInSlots; ++i)
                copiesInSlots = (object)copies[i] == (object)after[i];
            text += " copies " + copies.Length + " " + ((object)copies[0] != (object)given[0]) + " " + copiesInSlots;
            // The first copy again, not a copy of the copy.
            text += " " + ((object)renderer.material == (object)copies[0]);
            renderer.material = given[1];
            text += " " + RndName(renderer.sharedMaterial);
            return text;
        }

        public static string RndSharedNames(Renderer renderer, object unused)
        {
            var names = new List<string>();
            foreach (Material m in renderer.sharedMaterials)
                names.Add(RndName(m));
            return string.Join(",", names.ToArray());
        }

        public static string RndNullMaterialArrays(Renderer renderer, object unused)
        {
            return RndAttempt(() => { renderer.sharedMaterials = null; return "none"; }) + " | "
                + RndAttempt(() => { renderer.materials = null; return "none"; });
        }

        public static string RndSubsetIndex(Renderer renderer, object unused)
        {
            renderer.SetSubsetIndex(3, 0);
            string text = renderer.sharedMaterials.Length.ToString();
            // Indices whose count does not fit an int, or negative ones, add no slots.
            renderer.SetSubsetIndex(int.MaxValue, 0);
            renderer.SetSubsetIndex(-2, 0);
            return text + " " + renderer.sharedMaterials.Length;
        }

        public static string RndLightmapsAndProbes(Renderer renderer, object anchor)
        {
            renderer.lightmapIndex = 3;
            renderer.realtimeLightmapIndex = -1;
            renderer.lightmapScaleOffset = new Vector4(0.5f, 0.25f, 0.125f, 1f);
            renderer.realtimeLightmapScaleOffset = new Vector4(2, 3, 4, 5);
            renderer.useLightProbes = true;
            renderer.probeAnchor = (Transform)anchor;
            renderer.reflectionProbeUsage = ReflectionProbeUsage.BlendProbes;
            Vector4 st = renderer.lightmapScaleOffset;
            Vector4 rst = renderer.realtimeLightmapScaleOffset;
            return renderer.lightmapIndex + " " + renderer.realtimeLightmapIndex + " " + st.y + " " + rst.w + " "
                + renderer.useLightProbes + " " + RndName(renderer.probeAnchor) + " " + renderer.reflectionProbeUsage;
        }

        // The closest probes into a list that holds three stale items; then a
        // null list.
        public static string RndClosestProbes(Renderer renderer, object unused)
        {
            var list = new List<ReflectionProbeBlendInfo>();
            for (int i = 0; i < 3; ++i)
                list.Add(new ReflectionProbeBlendInfo());
            renderer.GetClosestReflectionProbes(list);
            string text = list.Count + " " + RndName(list[0].probe) + " " + list[0].weight;
            text += " | " + RndAttempt(() => { renderer.GetClosestReflectionProbes(null); return "none"; });
            return text;
        }

        public static string RndPropertyBlocks(Renderer renderer, object unused)
        {
            int id = Shader.PropertyToID("_Glow");
            var block = new MaterialPropertyBlock();
            block.SetFloat(id, 2.5f);
            renderer.SetPropertyBlock(block);
            var read = new MaterialPropertyBlock();
            renderer.GetPropertyBlock(read);
            string text = read.GetFloat(id) + " " + read.isEmpty;
            renderer.SetPropertyBlock(null);
            renderer.GetPropertyBlock(read);
            text += " " + read.isEmpty;
            text += " | " + RndAttempt(() => { renderer.GetPropertyBlock(null); return "none"; });
            return text;
        }

        public static string RndDestroyed(Renderer renderer, object unused)
        {
            return RndAttempt(() => renderer.sortingOrder.ToString()) + " | "
                + RndAttempt(() => { renderer.sharedMaterials = new Material[0]; return "none"; });
        }

        public static string RndSkin(SkinnedMeshRenderer skin, object bones)
        {
            Transform[] given = (Transform[])bones;
            skin.bones = given;
            Transform[] read = skin.bones;
            var names = new List<string>();
            foreach (Transform t in read)
                names.Add(RndName(t));
            skin.rootBone = given[0];
            skin.quality = SkinQuality.Bone2;
            skin.updateWhenOffscreen = true;
            string text = string.Join(",", names.ToArray()) + " " + RndName(skin.rootBone) + " " + skin.quality + " "
                + skin.updateWhenOffscreen + " " + RndName(skin.sharedMesh);
            skin.bones = null;
            text += " " + skin.bones.Length;
            text += " | " + RndAttempt(() => { skin.BakeMesh(null); return "none"; });
            return text;
        }
    }
}
