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
        bool m_FrameRan;

        void Update()
        {
            if (m_FrameRan)
                return;
            m_FrameRan = true;
            Console.WriteLine("Demo: a frame has run");
        }
    }
}
