namespace VezodEngine
{
    // The authored controller asset: layers, state machines and parameters.
    public sealed partial class AnimatorController : RuntimeAnimatorController
    {
    }
}
