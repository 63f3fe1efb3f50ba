namespace VezodEngine
{
    // A controller that replaces some of its base controller's clips. Its
    // calls come with the animation bindings.
    public sealed partial class AnimatorOverrideController : RuntimeAnimatorController
    {
    }
}
