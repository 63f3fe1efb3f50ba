namespace VezodEngine
{
    // The terrain asset: its heightmap and trees; the terrain module gives it its members.
    public sealed partial class TerrainData : Object
    {
    }
}
