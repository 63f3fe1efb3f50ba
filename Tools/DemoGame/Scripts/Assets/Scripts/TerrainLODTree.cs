using System;
using System.Collections.Generic;
using VezodEngine;

namespace Demo
{
    // On the terrain's LOD-group tree prefab: logs, for each tree prototype
    // of the scene's terrain whose prefab holds an LOD group, its levels as
    // the player read them (each level's screen height and its renderers)
    // and how many trees of it stand on the terrain.
    public class TerrainLODTree : MonoBehaviour
    {
        void Start()
        {
            Terrain terrain = Terrain.activeTerrain;
            TerrainData data = terrain != null ? terrain.terrainData : null;
            if (data == null)
            {
                Console.WriteLine("Demo: no terrain for the LOD-group tree");
                return;
            }
            TreePrototype[] prototypes = data.treePrototypes;
            TreeInstance[] trees = data.treeInstances;
            for (int i = 0; i < prototypes.Length; ++i)
            {
                GameObject prefab = prototypes[i].prefab;
                LODGroup group = prefab != null ? prefab.GetComponent<LODGroup>() : null;
                if (group == null)
                    continue;
                List<string> levels = new List<string>();
                foreach (LOD lod in group.GetLODs())
                {
                    List<string> renderers = new List<string>();
                    foreach (Renderer renderer in lod.renderers)
                        renderers.Add(renderer != null ? renderer.gameObject.name + " " + renderer.GetType().Name : "none");
                    levels.Add(lod.screenRelativeTransitionHeight.ToString("F2") + " (" + string.Join(", ", renderers.ToArray()) + ")");
                }
                int count = 0;
                foreach (TreeInstance tree in trees)
                    count += tree.prototypeIndex == i ? 1 : 0;
                Console.WriteLine("Demo: the terrain's tree prototype " + i + " is the LOD group of " + prefab.name + ", size " +
                                  group.size.ToString("F1") + ", " + group.lodCount + " levels: " + string.Join("; ", levels.ToArray()) + "; " +
                                  count + " trees");
            }
        }
    }
}
