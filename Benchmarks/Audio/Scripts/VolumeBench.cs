using System.Runtime.CompilerServices;
using VezodEngine;

namespace Bench
{
    // AudioSource.volume read and written from a script, many times per runtime
    // invoke, and an empty internal call of the setter's signature.
    public static class AudioVolume
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float Empty(AudioSource source, float value);

        public static void VolumeCalls(AudioSource source, int count)
        {
            for (int i = 0; i < count; ++i)
                source.volume = source.volume * 0.5f + 0.25f;
        }

        public static void EmptyCalls(AudioSource source, int count)
        {
            float value = 0.5f;
            for (int i = 0; i < count; ++i)
                value = Empty(source, Empty(source, value) * 0.5f + 0.25f);
        }
    }
}
