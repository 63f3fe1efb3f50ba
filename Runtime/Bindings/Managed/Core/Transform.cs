namespace VezodEngine
{
    public partial class Transform : Component
    {
    }
}
