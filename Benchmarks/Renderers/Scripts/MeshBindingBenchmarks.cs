using VezodEngine;

namespace Bench
{
    // Mesh.vertices read and written back from a script, many times per invoke.
    public static class MeshBindings
    {
        static Mesh s_Mesh;

        public static Mesh MakeMesh(int vertexCount, int unused)
        {
            s_Mesh = new Mesh();
            Vector3[] vertices = new Vector3[vertexCount];
            for (int i = 0; i < vertexCount; ++i)
                vertices[i] = new Vector3(i, i * 0.5f, -i);
            s_Mesh.vertices = vertices;
            return s_Mesh;
        }

        public static int VerticesGetSet(int count, int unused)
        {
            int total = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3[] vertices = s_Mesh.vertices;
                s_Mesh.vertices = vertices;
                total += vertices.Length;
            }
            return total;
        }

        static Vector3[] s_Positions;

        public static int MakePositions(int vertexCount, int unused)
        {
            s_Positions = new Vector3[vertexCount];
            return vertexCount;
        }

        // What any getter that returns a new array costs in managed code alone:
        // the array, filled from the positions and copied back.
        public static int ManagedCopyGetSet(int count, int unused)
        {
            int total = 0;
            for (int i = 0; i < count; ++i)
            {
                Vector3[] copy = new Vector3[s_Positions.Length];
                System.Array.Copy(s_Positions, copy, copy.Length);
                System.Array.Copy(copy, s_Positions, copy.Length);
                total += copy.Length;
            }
            return total;
        }
    }
}
