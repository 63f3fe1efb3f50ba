namespace VezodEngine
{
    // What a state of a controller plays: a clip or a blend tree.
    public partial class Motion : Object
    {
    }

    // An animation clip. Its calls come with the clip bindings.
    public sealed partial class AnimationClip : Motion
    {
    }
}
