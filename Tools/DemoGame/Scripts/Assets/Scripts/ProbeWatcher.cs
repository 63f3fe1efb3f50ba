using System;
using VezodEngine;

namespace Demo
{
    // Added to the object of the realtime reflection probe: renders it into
    // a cube render texture of its own, waits until the render is finished,
    // then renders once more. Renders happen only where cameras render (not
    // in batch mode), so only the first line appears there.
    public class ProbeWatcher : MonoBehaviour
    {
        ReflectionProbe m_Probe;
        RenderTexture m_Target;
        int m_RenderID;
        int m_Frames;
        int m_Finished;

        static void Log(string text)
        {
            Console.WriteLine("Probe: " + text);
        }

        // The first render is asked for in the second frame, once the camera
        // has drawn the first (the probe's own camera renders before it).
        void Update()
        {
            ++m_Frames;
            if (m_Target == null)
            {
                if (m_Frames < 2)
                    return;
                m_Probe = GetComponent<ReflectionProbe>();
                m_Target = new RenderTexture(m_Probe.resolution, m_Probe.resolution, 0);
                m_Target.isCubemap = true;
                m_RenderID = m_Probe.RenderProbe(m_Target);
                Log("render into a " + m_Target.width + " cube target scheduled, " + m_Probe.timeSlicingMode);
                m_Frames = 0;
                return;
            }
            if (m_Finished >= 2 || !m_Probe.IsFinishedRendering(m_RenderID))
                return;
            ++m_Finished;
            Log("render " + m_Finished + " finished after " + m_Frames + " frames");
            m_Frames = 0;
            if (m_Finished == 1)
            {
                int again = m_Probe.RenderProbe(m_Target);
                Log("render scheduled again: " + (again != m_RenderID || !m_Probe.IsFinishedRendering(again)));
                m_RenderID = again;
            }
        }
    }
}
