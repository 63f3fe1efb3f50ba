using VezodEngine;

namespace BindingProbes
{
    // Terrain data and terrains from a script: height regions and their
    // refusals, tree instances read and changed, the terrain's settings,
    // lightmap index and legacy specular colour.
    public static partial class Calls
    {
        public static string TerrainHeights(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            int w = data.heightmapWidth, h = data.heightmapHeight;
            string text = w + "x" + h;
            float[,] all = null;
            text += " " + Outcome(() => { all = data.GetHeights(0, 0, w, h); });
            text += " " + all.GetLength(0) + "," + all.GetLength(1) + " " + all[2, 5].ToString("0.000");
            text += " " + Outcome(() => data.GetHeights(0, 0, w + 1, h));
            text += " " + Outcome(() => data.GetHeights(-1, 0, 2, 2));
            text += " " + Outcome(() => data.GetHeights(3, 3, -2, 2));
            // Written back at half height in a block of 2 x 3 at (4, 1).
            float[,] block = new float[3, 2];
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 2; ++x)
                    block[y, x] = 0.5f;
            text += " " + Outcome(() => data.SetHeights(4, 1, block));
            text += " " + data.GetHeight(5, 3).ToString("0.000");
            text += " " + Outcome(() => data.SetHeights(w - 1, 0, block));
            text += " " + Outcome(() => data.SetHeightsDelayLOD(-1, 0, block));
            text += " " + Outcome(() => data.SetHeights(0, 0, null));
            return text;
        }

        public static string TerrainTrees(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            string text = data.treeInstanceCount + " " + data.treeInstances.Length;
            TreeInstance tree;
            data.GetTreeInstance(1, out tree);
            text += " " + tree.position.x.ToString("0.00") + " " + tree.widthScale + " " + tree.color.r;
            text += " " + Outcome(() => { TreeInstance t; data.GetTreeInstance(data.treeInstanceCount, out t); });
            text += " " + Outcome(() => { TreeInstance t; data.GetTreeInstance(-1, out t); });
            TreeInstance changed = tree;
            changed.rotation = 1.5f;
            changed.color = new Color32(1, 2, 3, 4);
            text += " " + Outcome(() => data.SetTreeInstance(1, changed));
            TreeInstance moved = tree;
            moved.position.z += 0.1f;
            text += " " + Outcome(() => data.SetTreeInstance(1, moved));
            TreeInstance other = tree;
            other.prototypeIndex = 3;
            text += " " + Outcome(() => data.SetTreeInstance(1, other));
            text += " " + Outcome(() => data.treeInstances = null);
            TreeInstance[] two = data.treeInstances;
            System.Array.Resize(ref two, 1);
            data.treeInstances = two;
            return text + " " + data.treeInstanceCount;
        }

        public static string TerrainSettings(object target, object unused)
        {
            Terrain terrain = (Terrain)target;
            string text = terrain.lightmapIndex + " " + terrain.treeDistance + " " + terrain.drawTreesAndFoliage;
            terrain.treeDistance = 120f;
            terrain.treeBillboardDistance = 40f;
            terrain.drawTreesAndFoliage = false;
            terrain.lightmapIndex = 3;
            terrain.legacySpecular = new Color(0.5f, 1.2f, -1f, 1f);
            Color back = terrain.legacySpecular;
            text += " | " + terrain.treeDistance + " " + terrain.treeBillboardDistance + " " + terrain.drawTreesAndFoliage + " "
                + terrain.lightmapIndex + " " + back.r.ToString("0.000") + " " + back.g + " " + back.b + " " + back.a;
            return text + " " + (terrain.terrainData != null ? terrain.terrainData.heightmapWidth.ToString() : "none");
        }

        public static string TerrainDetailsAndSplats(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            string text = data.alphamapLayers + " " + data.alphamapTextureCount;
            text += " " + Outcome(() => data.GetAlphamapTexture(data.alphamapTextureCount));
            text += " " + Outcome(() => data.GetAlphamapTexture(-1));
            // A per-patch resolution of 0 is taken as the smallest patch, 8.
            text += " " + Outcome(() => data.SetDetailResolution(512, 0));
            text += " " + data.detailResolution + " " + data.detailResolutionPerPatch;
            data.wavingGrassSpeed = 0.75f;
            data.wavingGrassTint = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            text += " " + data.wavingGrassSpeed + " " + data.wavingGrassTint.b;
            TreeInstance tree = new TreeInstance();
            tree.position = new Vector3(0.5f, 0f, 0.5f);
            tree.widthScale = 1f;
            tree.heightScale = 1f;
            // Refused by the database: there is no prototype 0.
            data.AddTree(ref tree);
            text += " " + data.treeInstanceCount;
            data.RemoveTrees(new Vector2(0.5f, 0.5f), 0.1f, -1);
            return text + " " + data.treeInstanceCount;
        }

        public static string TerrainAlphamaps(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            int r = data.alphamapResolution;
            float[,,] maps = null;
            string text = r + " " + Outcome(() => { maps = data.GetAlphamaps(0, 0, 3, 2); });
            text += " " + maps.GetLength(0) + "," + maps.GetLength(1) + "," + maps.GetLength(2);
            text += " " + Outcome(() => data.GetAlphamaps(r - 1, 0, 2, 1));
            text += " " + Outcome(() => data.GetAlphamaps(0, -1, 1, 1));
            text += " " + Outcome(() => data.SetAlphamaps(r, 0, new float[1, 1, data.alphamapLayers]));
            return text + " " + Outcome(() => data.SetAlphamaps(0, 0, new float[1, 1, data.alphamapLayers + 1]));
        }

        public static string TerrainLightmapsAndNeighbours(object target, object unused)
        {
            Terrain terrain = (Terrain)target;
            terrain.lightmapScaleOffset = new Vector4(0.5f, 0.25f, 0.125f, 2f);
            terrain.realtimeLightmapScaleOffset = new Vector4(1f, 2f, 3f, 4f);
            Vector4 st = terrain.lightmapScaleOffset, rt = terrain.realtimeLightmapScaleOffset;
            terrain.SetNeighbors(null, terrain, null, null);
            terrain.editorRenderFlags = 5;
            return st.x + " " + st.y + " " + st.z + " " + st.w + " | " + rt.x + " " + rt.w + " " + terrain.editorRenderFlags;
        }

        public static string TerrainTreePrototypes(object target, object prefab)
        {
            TerrainData data = (TerrainData)target;
            TreePrototype first = new TreePrototype();
            first.prefab = (GameObject)prefab;
            first.bendFactor = 0.25f;
            data.treePrototypes = new TreePrototype[] { first, first };
            TreePrototype[] back = data.treePrototypes;
            string text = back.Length + " " + back[1].bendFactor + " " + (back[0].prefab == (GameObject)prefab) + " " + (back[0] != first);
            back[0].bendFactor = 9f;
            text += " " + data.treePrototypes[0].bendFactor;
            text += " " + Outcome(() => data.treePrototypes = new TreePrototype[] { first, null, first });
            text += " " + data.treePrototypes.Length;
            data.treePrototypes = null;
            return text + " " + data.treePrototypes.Length;
        }

        public static string NewTerrainData(object unused, object unused2)
        {
            TerrainData data = new TerrainData();
            string text = data.heightmapWidth + " " + data.treeInstanceCount + " " + data.HasUser(null);
            Object.DestroyImmediate(data);
            return text + " " + (data == null);
        }

        public static string DestroyedTerrainData(object target, object unused)
        {
            TerrainData data = (TerrainData)target;
            // The sign check comes first: the region's exception, not the null one.
            return Outcome(() => data.GetHeights(-1, 0, 1, 1)) + " " + Outcome(() => { int w = data.heightmapWidth; });
        }
    }
}
