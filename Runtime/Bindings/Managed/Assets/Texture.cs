namespace VezodEngine
{
    public partial class Texture : Object
    {
    }
}
