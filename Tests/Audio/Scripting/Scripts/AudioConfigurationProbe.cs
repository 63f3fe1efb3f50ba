using VezodEngine;

namespace Game
{
    // Counts the sound system's configuration callbacks and keeps the last
    // argument (1 when the output device changed, 0 when not).
    public static class AudioConfigurationProbe
    {
        static int s_Calls;
        static int s_LastDeviceChanged = -1;
        static bool s_Subscribed;

        public static int Subscribe()
        {
            if (!s_Subscribed)
                AudioSettings.OnAudioConfigurationChanged += changed => { ++s_Calls; s_LastDeviceChanged = changed ? 1 : 0; };
            s_Subscribed = true;
            return 0;
        }

        public static int Calls() { return s_Calls; }
        public static int LastDeviceChanged() { return s_LastDeviceChanged; }
    }
}
