namespace VezodEngine
{
    public sealed partial class Rigidbody : Component
    {
    }
}
