namespace VezodEngine
{
    public sealed partial class RenderTexture : Texture
    {
    }
}
