namespace VezodEngine
{
    // One tree of a terrain: the same ten 32-bit fields as the engine's, copied
    // as a block both ways.
    public struct TreeInstance
    {
        // x and z as fractions of the terrain's size, y of its height.
        public Vector3 position;
        public float widthScale;
        public float heightScale;
        // About the up axis, in radians.
        public float rotation;
        public Color32 color;
        public Color32 lightmapColor;
        public int prototypeIndex;
        // The squared distance to the last camera, written by the tree renderer; not stored.
        internal float temporaryDistance;
    }
}
