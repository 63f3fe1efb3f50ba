using System;
using VezodEngine;

namespace Demo
{
    // The cube that a legacy clip moves round a square and turns about y
    // (its Animation component always animates, so a batch run, which renders
    // nothing, moves it too). LateUpdate runs after the frame's animation: in
    // frames 1, 3 and 5 (Time.frameCount, the count the screenshot's frame is
    // logged by) it logs where the clip has put the cube. The clip's two
    // events call OnClipMark with a string and OnClipSpeed with a float; each
    // logs its argument the first time (the clip loops, so they come back
    // every second).
    public class AnimatedCube : MonoBehaviour
    {
        bool m_Marked;
        bool m_Sped;

        void LateUpdate()
        {
            int frame = Time.frameCount;
            if (frame != 1 && frame != 3 && frame != 5)
                return;
            Vector3 p = transform.localPosition;
            Console.WriteLine("Demo: the animated cube in frame " + frame + " at time " + Time.time.ToString("F2") + " is at (" +
                              p.x.ToString("F3") + ", " + p.y.ToString("F3") + ", " + p.z.ToString("F3") + "), turned " +
                              transform.localEulerAngles.y.ToString("F1") + " degrees");
        }

        void OnClipMark(string label)
        {
            if (m_Marked)
                return;
            m_Marked = true;
            Console.WriteLine("Demo: the cube's clip event in frame " + Time.frameCount + " passed the string \"" + label + "\"");
        }

        void OnClipSpeed(float value)
        {
            if (m_Sped)
                return;
            m_Sped = true;
            Console.WriteLine("Demo: the cube's clip event in frame " + Time.frameCount + " passed the float " + value.ToString("F2"));
        }
    }
}
