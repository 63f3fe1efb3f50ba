using System.Collections.Generic;
using VezodEngine.Rendering;

namespace VezodEngine
{
    // A terrain component; the terrain module gives it its members.
    public sealed partial class Terrain : Behaviour
    {
        // The reflection probes the terrain blends, with their weights; the
        // list is refilled from index 0.
        public void GetClosestReflectionProbes(List<ReflectionProbeBlendInfo> result)
        {
            GetClosestReflectionProbesInternal(result);
        }
    }
}
