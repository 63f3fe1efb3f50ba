namespace VezodEngine
{
    public partial class Collider : Component
    {
    }
}
