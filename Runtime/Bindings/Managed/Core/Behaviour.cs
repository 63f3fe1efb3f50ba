namespace VezodEngine
{
    public partial class Behaviour : Component
    {
    }
}
