namespace VezodEngine
{
    // The rig an Animator maps animation onto: a skeleton of Transform paths
    // and, for a humanoid, its human. Its calls come with the animation
    // bindings.
    public sealed partial class Avatar : Object
    {
    }
}
