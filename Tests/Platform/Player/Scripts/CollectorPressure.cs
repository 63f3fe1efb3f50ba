using System;
using VezodEngine;

// A game that keeps the managed collector busy: a forced collection in Start,
// 64 MB of small garbage over four frames, one log line of ten million
// characters, then it quits. The other demo classes are here so the demo's
// scene finds every script it names.
namespace Demo
{
    public static class DemoStartup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void OnLoad() { }
    }

    public class Lifecycle : MonoBehaviour
    {
        const int kGarbageFrames = 4;
        const long kGarbagePerFrame = 16L << 20;
        const int kLongLine = 10000000;
        int m_Frame;
        static object s_Last;

        static void Log(string text) { Console.WriteLine("Pressure: " + text); }

        void Start()
        {
            GC.Collect();
            Log("collected in Start");
        }

        void Update()
        {
            ++m_Frame;
            if (m_Frame <= kGarbageFrames)
            {
                // Arrays of 48 bytes: with their headers about 80 bytes each.
                long made = 0;
                while (made < kGarbagePerFrame)
                {
                    s_Last = new byte[48];
                    made += 80;
                }
                Log("frame " + m_Frame + " made " + (made >> 20) + " MB of garbage");
            }
            else if (m_Frame == kGarbageFrames + 1)
            {
                Debug.Log(new string('x', kLongLine));
                Log("logged a line of " + kLongLine + " characters");
            }
            else
            {
                Log("quitting after " + GC.CollectionCount(0) + " collections");
                Application.Quit();
            }
        }
    }

    public class Showcase : MonoBehaviour { }

    public class Greeting : MonoBehaviour
    {
        public string message;
        public int times;
    }
}
