using VezodEngine;

namespace Bench
{
    // Renderer.sharedMaterials read from a script, many times per runtime invoke.
    public static class RendererMaterials
    {
        public static int SharedMaterialsCalls(Renderer renderer, int count)
        {
            int total = 0;
            for (int i = 0; i < count; ++i)
                total += renderer.sharedMaterials.Length;
            return total;
        }
    }
}
