namespace VezodEngine
{
    // The base of every script component.
    public partial class MonoBehaviour : Behaviour
    {
    }
}
