namespace VezodEngine
{
    // One clip playing on an Animation component, as the engine hands it to
    // scripts (an event fired by a legacy state names it).
    public sealed partial class AnimationState : TrackedReference
    {
    }
}
