using VezodEngine;

namespace BindingProbes
{
    // The environment update a script asks for after changing the sky.
    public static partial class Calls
    {
        public static string UpdateEnvironment(object unused, object unused2)
        {
            DynamicGI.UpdateEnvironment();
            return "updated";
        }

        // A light probe group's positions from a script: a set and a read back,
        // the read array a copy, and a null array setting none.
        public static string ProbeGroupPositions(object target, object unused)
        {
            LightProbeGroup group = (LightProbeGroup)target;
            string text = group.probePositions.Length.ToString();
            group.probePositions = new Vector3[] { new Vector3(1, 2, 3), new Vector3(-4, 0.5f, 6), new Vector3(0, 0, -7) };
            Vector3[] read = group.probePositions;
            read[0] = new Vector3(9, 9, 9);
            Vector3 first = group.probePositions[0];
            text += " " + read.Length + " " + first.x + "," + first.y + "," + first.z + " " + read[1].y + " " + read[2].z;
            group.probePositions = null;
            text += " " + group.probePositions.Length;
            group.probePositions = new Vector3[] { new Vector3(5, 6, 7) };
            return text;
        }

        public static string DestroyedProbeGroup(object target, object unused)
        {
            LightProbeGroup group = (LightProbeGroup)target;
            try
            {
                return "no exception " + group.probePositions.Length;
            }
            catch (System.NullReferenceException)
            {
                return "null reference";
            }
        }
    }
}
