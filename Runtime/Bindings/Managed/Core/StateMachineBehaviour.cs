namespace VezodEngine
{
    public abstract partial class StateMachineBehaviour : ScriptableObject
    {
    }
}
