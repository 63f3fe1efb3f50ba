namespace VezodEngine
{
    public sealed partial class ReflectionProbe : Behaviour
    {
    }
}
