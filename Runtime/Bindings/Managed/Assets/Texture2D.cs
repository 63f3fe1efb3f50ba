namespace VezodEngine
{
    public sealed partial class Texture2D : Texture
    {
    }
}
