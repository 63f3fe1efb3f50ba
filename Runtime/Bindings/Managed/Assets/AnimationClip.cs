namespace VezodEngine
{
    // What a state of a controller plays: a clip or a blend tree.
    public partial class Motion : Object
    {
    }

    // An animation clip: curves, events and settings. A clip made by a script
    // gets its engine object from the constructor.
    public sealed partial class AnimationClip : Motion
    {
        public AnimationClip()
        {
            Internal_CreateAnimationClip(this);
        }

        // Inserted at its place in time order.
        public void AddEvent(AnimationEvent evt)
        {
            AddEventInternal(evt);
        }

        // A copy of the clip's events; setting replaces them all.
        public AnimationEvent[] events
        {
            get { return GetEventsInternal(); }
            set { SetEventsInternal(value); }
        }
    }
}
