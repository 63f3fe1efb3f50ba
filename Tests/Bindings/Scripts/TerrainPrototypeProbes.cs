using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // Terrain data's detail and splat prototypes and detail layers from a
    // script, and the terrain's material template, closest probes and
    // creation of a terrain game object.
    public static partial class Calls
    {
        public static string TerrainDetailPrototypes(object target, object prefab)
        {
            TerrainData data = (TerrainData)target;
            DetailPrototype grass = new DetailPrototype();
            grass.prototype = (GameObject)prefab;
            grass.minWidth = 0.5f;
            grass.maxHeight = 3f;
            grass.dryColor = new Color(0.25f, 0.5f, 0.75f, 1f);
            grass.renderMode = DetailRenderMode.VertexLit;
            data.detailPrototypes = new DetailPrototype[] { grass, grass };
            DetailPrototype[] back = data.detailPrototypes;
            string text = back.Length + " " + back[1].minWidth + " " + back[1].maxHeight + " " + back[0].dryColor.b + " " + back[0].renderMode + " "
                + (back[0].prototype == (GameObject)prefab) + " " + (back[0] != grass);
            // Read, recoloured and set back.
            back[0].healthyColor = new Color(1f, 0f, 0f, 1f);
            data.detailPrototypes = back;
            text += " " + data.detailPrototypes[0].healthyColor.r;
            text += " " + Outcome(() => data.detailPrototypes = new DetailPrototype[] { grass, null });
            text += " " + data.detailPrototypes.Length;
            data.RemoveDetailPrototype(0);
            text += " " + data.detailPrototypes.Length;
            data.detailPrototypes = null;
            return text + " " + data.detailPrototypes.Length;
        }

        public static string TerrainDetailRecolour(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            DetailPrototype[] back = data.detailPrototypes;
            back[0].healthyColor = new Color(0f, 1f, 0f, 1f);
            data.detailPrototypes = back;
            return back.Length + " " + data.detailPrototypes[0].healthyColor.g;
        }

        public static string TerrainDetailLayers(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            data.detailPrototypes = new DetailPrototype[] { new DetailPrototype(), new DetailPrototype() };
            int r = data.detailResolution;
            int[,] block = new int[2, 3];
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    block[y, x] = 1 + x + 10 * y;
            string text = r + " " + Outcome(() => data.SetDetailLayer(5, 9, 1, block));
            int[,] back = data.GetDetailLayer(4, 9, 4, 2, 1);
            text += " " + back.GetLength(0) + "," + back.GetLength(1) + " " + back[0, 0] + " " + back[0, 1] + " " + back[1, 3];
            int[] layers = data.GetSupportedLayers(0, 0, r, r);
            text += " " + layers.Length + ":" + (layers.Length > 0 ? layers[0] : -1);
            text += " " + data.GetSupportedLayers(0, 0, 4, 4).Length;
            text += " " + Outcome(() => data.GetDetailLayer(r - 1, 0, 2, 1, 1));
            text += " " + Outcome(() => data.GetDetailLayer(0, -1, 1, 1, 1));
            text += " " + Outcome(() => data.GetSupportedLayers(0, 0, r + 1, 1));
            text += " " + Outcome(() => data.SetDetailLayer(r - 2, 0, 1, block));
            text += " " + Outcome(() => data.SetDetailLayer(0, 0, 1, null));
            return text;
        }

        public static string TerrainSplatPrototypes(object target, object texture)
        {
            TerrainData data = (TerrainData)target;
            SplatPrototype rock = new SplatPrototype();
            rock.texture = (Texture2D)texture;
            rock.tileSize = new Vector2(4f, 8f);
            rock.tileOffset = new Vector2(1f, 2f);
            rock.metallic = 0.5f;
            rock.smoothness = 0.25f;
            data.splatPrototypes = new SplatPrototype[] { rock };
            SplatPrototype[] back = data.splatPrototypes;
            string text = back.Length + " " + back[0].tileSize.y + " " + back[0].tileOffset.x + " " + back[0].metallic + " " + back[0].smoothness + " "
                + (back[0].texture == (Texture2D)texture) + " " + (back[0].normalMap == null) + " " + data.alphamapLayers;
            text += " " + Outcome(() => data.splatPrototypes = new SplatPrototype[] { null });
            text += " " + data.splatPrototypes.Length;
            data.SetBasemapDirty(false);
            return text;
        }

        public static string TerrainUpgradeFlag(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            data.UpgradeScaledTreePrototype();
            return data.NeedUpgradeScaledTreePrototypes().ToString();
        }

        public static string TerrainTemplateProbesAndCreation(object target, object material)
        {
            Terrain terrain = (Terrain)target;
            terrain.materialTemplate = (Material)material;
            string text = (terrain.materialTemplate == (Material)material) + "";
            terrain.materialTemplate = null;
            text += " " + (terrain.materialTemplate == null);
            // A list with three stale items keeps its item array; an empty one
            // gets an array of exactly the result's length.
            var stale = new List<ReflectionProbeBlendInfo>();
            for (int i = 0; i < 3; ++i)
                stale.Add(new ReflectionProbeBlendInfo());
            terrain.GetClosestReflectionProbes(stale);
            var fresh = new List<ReflectionProbeBlendInfo>();
            terrain.GetClosestReflectionProbes(fresh);
            text += " " + stale.Count + "/" + stale.Capacity + " " + fresh.Count + "/" + fresh.Capacity + " " + (fresh.Count > 0 ? fresh[0].weight : -1f);
            text += " " + Outcome(() => terrain.GetClosestReflectionProbes(null));
            GameObject made = Terrain.CreateTerrainGameObject(terrain.terrainData);
            text += " " + (made != null ? made.GetComponent<Terrain>().terrainData == terrain.terrainData : false);
            if (made != null)
                Object.DestroyImmediate(made);
            return text;
        }
    }
}
