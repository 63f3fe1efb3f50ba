namespace VezodEngine
{
    public sealed partial class Mesh : Object
    {
    }
}
