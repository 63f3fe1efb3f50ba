namespace VezodEngine
{
    // How many processor cores the procedural-material generator may use.
    public enum ProceduralProcessorUsage
    {
        // Every core, at the lowest priority.
        AllQuiet = 0,
        One = 1,
        Half = 2,
        All = 3
    }

    // The memory the generator keeps for a material between generations.
    public enum ProceduralCacheSize
    {
        Tiny = 0,
        Medium = 1,
        Heavy = 2,
        NoLimit = 3,
        None = 4
    }

    // When a procedural material's textures are made: on demand, at load,
    // baked into the build (keeping the graph or not), or at load and on
    // demand with cache files.
    public enum ProceduralLoadingBehavior
    {
        DoNothing = 0,
        Generate = 1,
        BakeAndKeep = 2,
        BakeAndDiscard = 3,
        Cache = 4,
        DoNothingAndCache = 5
    }

    // What a generated texture holds.
    public enum ProceduralOutputType
    {
        Unknown = 0,
        Diffuse = 1,
        Normal = 2,
        Height = 3,
        Emissive = 4,
        Specular = 5,
        Opacity = 6
    }

    // The kind of a procedural material's input.
    public enum ProceduralPropertyType
    {
        Boolean = 0,
        Float = 1,
        Vector2 = 2,
        Vector3 = 3,
        Vector4 = 4,
        Color3 = 5,
        Color4 = 6,
        Enum = 7,
        Texture = 8
    }

    // One input of a procedural material as scripts see it.
    public sealed class ProceduralPropertyDescription
    {
        public string name;
        public string label;
        public string group;
        public ProceduralPropertyType type;
        public bool hasRange;
        public float minimum;
        public float maximum;
        public float step;
        public string[] enumOptions;
        public string[] componentLabels;
    }

    public partial class ProceduralMaterial
    {
        public Vector4 GetProceduralVector(string inputName) { Vector4 value; GetProceduralVector(inputName, out value); return value; }
        public Color GetProceduralColor(string inputName) { Color value; GetProceduralColor(inputName, out value); return value; }
    }
}
