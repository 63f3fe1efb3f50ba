using VezodEngine;

namespace Bench
{
    // NavMesh.CalculatePath from a script, many times per runtime invoke,
    // between the four pairs of points the native loop searches between.
    public static class NavMeshQueries
    {
        static readonly Vector3[] s_Points =
        {
            new Vector3(2.0f, 0.0f, 2.0f), new Vector3(62.0f, 0.0f, 62.0f),
            new Vector3(62.0f, 0.0f, 2.0f), new Vector3(2.0f, 0.0f, 62.0f),
            new Vector3(10.0f, 0.0f, 32.0f), new Vector3(54.0f, 0.0f, 30.0f),
            new Vector3(32.0f, 0.0f, 5.0f), new Vector3(31.0f, 0.0f, 59.0f),
        };
        static NavMeshPath s_Path;

        public static void CalculatePathCalls(object unused, int count)
        {
            if (s_Path == null)
                s_Path = new NavMeshPath();
            for (int i = 0; i < count; ++i)
            {
                int pair = 2 * (i & 3);
                // A search that fails raises, so the loop stops on the first
                // invoke rather than timing calls that do nothing.
                if (!NavMesh.CalculatePath(s_Points[pair], s_Points[pair + 1], NavMesh.AllAreas, s_Path) || s_Path.status != NavMeshPathStatus.PathComplete)
                    throw new System.InvalidOperationException("no complete path between pair " + pair);
            }
        }
    }
}
