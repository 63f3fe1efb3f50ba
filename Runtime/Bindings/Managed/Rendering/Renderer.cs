using System;
using System.Collections.Generic;
using VezodEngine.Rendering;

namespace VezodEngine
{
    public partial class Renderer
    {
        // The reflection probes this renderer blends, with their weights; the
        // list is refilled from index 0.
        public void GetClosestReflectionProbes(List<ReflectionProbeBlendInfo> result)
        {
            GetClosestReflectionProbesInternal(result);
        }
    }
}
