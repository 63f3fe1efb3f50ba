using VezodEngine;

namespace Bench
{
    // Physics2D.RaycastNonAlloc from a script, many times per runtime invoke,
    // across the grid the native loop casts through.
    public static class Physics2DQueries
    {
        static readonly RaycastHit2D[] s_Hits = new RaycastHit2D[64];

        public static void RaycastNonAllocCalls(object unused, int count)
        {
            Vector2 origin = new Vector2(-22.0f, 0.25f);
            Vector2 direction = new Vector2(1.0f, 0.0f);
            for (int i = 0; i < count; ++i)
                Physics2D.RaycastNonAlloc(origin, direction, s_Hits, 50.0f, Physics2D.DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }
    }
}
