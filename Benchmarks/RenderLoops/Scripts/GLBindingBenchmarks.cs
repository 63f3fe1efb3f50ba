using VezodEngine;

namespace Bench
{
    // GL.Vertex3 from a script: one quad batch of count vertices per invoke.
    public static class GLCalls
    {
        public static int Vertices(int count, int unused)
        {
            GL.Begin(GL.QUADS);
            for (int i = 0; i < count; ++i)
                GL.Vertex3(i & 63, (i >> 6) & 63, 0);
            GL.End();
            return count;
        }
    }
}
