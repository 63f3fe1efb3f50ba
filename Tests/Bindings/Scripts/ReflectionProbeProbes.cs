using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // A reflection probe driven from a script: its box, its plain fields, the
    // setters with effects, its textures and a scheduled render.
    public static partial class Calls
    {
        public static string ReflectionProbeCalls(object target, object unused)
        {
            ReflectionProbe probe = (ReflectionProbe)target;
            probe.size = new Vector3(4, 6, -8);
            probe.center = new Vector3(1, 0, 0);
            Bounds bounds = probe.bounds;
            probe.nearClipPlane = 0.5f;
            probe.intensity = 2f;
            probe.importance = 3;
            probe.boxProjection = true;
            probe.backgroundColor = new Color(0.25f, 0.5f, 0.75f, 1f);
            probe.timeSlicingMode = ReflectionProbeTimeSlicingMode.IndividualFaces;
            probe.bakedTexture = null;
            string text = bounds.center.x + " " + bounds.extents.x + " " + bounds.extents.z + " " + probe.nearClipPlane + " "
                + probe.intensity + " " + probe.importance + " " + probe.boxProjection + " " + probe.backgroundColor.b + " "
                + probe.timeSlicingMode + " " + (probe.bakedTexture == null) + " " + probe.mode + " " + probe.resolution;
            int id = probe.RenderProbe();
            text += " render " + id + " finished " + probe.IsFinishedRendering(id) + " again " + (probe.RenderProbe(null) == id);
            return text;
        }

        public static string DestroyedReflectionProbe(object target, object unused)
        {
            ReflectionProbe probe = (ReflectionProbe)target;
            try
            {
                float near = probe.nearClipPlane;
                return "no exception " + near;
            }
            catch (System.NullReferenceException)
            {
                return "null reference";
            }
        }
    }
}
