using System.Runtime.CompilerServices;

namespace VezodEngine.Experimental.Director
{
    // The clock a player's graph follows.
    public enum DirectorUpdateMode
    {
        DSPClock = 0,
        GameTime = 1,
        UnscaledGameTime = 2,
        Manual = 3
    }

    // A component that plays one graph of playables.
    public partial class DirectorPlayer : Behaviour
    {
        public void Play(Playable pStruct, object customData)
        {
            PlayInternal(pStruct, customData);
        }

        public void Play(Playable pStruct)
        {
            PlayInternal(pStruct, null);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void PlayInternal(Playable pStruct, object customData);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Stop();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTime(double time);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern double GetTime();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetTimeUpdateMode(DirectorUpdateMode mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern DirectorUpdateMode GetTimeUpdateMode();
    }
}
