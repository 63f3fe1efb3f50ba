using System;

namespace VezodEngine
{
    // The terrain asset: its heightmap and trees; the terrain module gives it its members.
    public sealed partial class TerrainData : Object
    {
        // A new asset with the smallest heightmap (33 samples a side).
        public TerrainData()
        {
            Internal_Create(this);
        }

        // Heights of [y, x] from (xBase, yBase), as fractions of the terrain's height.
        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException("heights");
            Internal_SetHeights(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }

        // The splat weights of [y, x, layer] from (x, y), one value per layer.
        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map == null)
                throw new NullReferenceException("map");
            if (map.GetLength(2) != alphamapLayers)
                throw new ArgumentException("The map's third dimension must be the number of alphamap layers.");
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }

        // The same, with the level-of-detail update left to
        // Terrain.ApplyDelayedHeightmapModification.
        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException("heights");
            Internal_SetHeightsDelayLOD(xBase, yBase, heights.GetLength(1), heights.GetLength(0), heights);
        }
    
        // The detail densities of one layer as [y, x] from (xBase, yBase).
        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            if (details == null)
                throw new NullReferenceException("details");
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }
    }
}
