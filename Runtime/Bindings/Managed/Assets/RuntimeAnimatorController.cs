namespace VezodEngine
{
    // What an Animator plays: an authored controller or an override of one.
    // Its calls come with the animation bindings.
    public partial class RuntimeAnimatorController : Object
    {
    }
}
