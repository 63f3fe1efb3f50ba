using System;
using VezodEngine;

// A script of its own assembly for the process tests' games that hold no
// script that runs (a missing or foreign game assembly, a game of native
// plug-ins only): it says when the first frame has run, which the tests wait
// for before they send a quit signal.
namespace Fixture
{
    public class FrameReporter : MonoBehaviour
    {
        int m_Updates;

        void Update()
        {
            // Said in the second frame's update, once the first frame has been
            // drawn: its drawing compiles the scene's shaders, which on a loaded
            // machine can outlast the watchdog's grace after a signal.
            if (++m_Updates != 2)
                return;
            Console.WriteLine("Demo: a frame has run");
        }
    }
}
