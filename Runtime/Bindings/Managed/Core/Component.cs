namespace VezodEngine
{
    public partial class Component : Object
    {
    }
}
