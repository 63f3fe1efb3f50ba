namespace VezodEngine
{
    // The base of scripts that live as assets rather than on game objects.
    public partial class ScriptableObject : Object
    {
    }
}
