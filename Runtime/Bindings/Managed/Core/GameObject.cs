namespace VezodEngine
{
    public sealed partial class GameObject : Object
    {
    }
}
