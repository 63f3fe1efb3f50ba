namespace VezodEngine
{
    // A terrain component; the terrain module gives it its members.
    public sealed partial class Terrain : Behaviour
    {
    }
}
