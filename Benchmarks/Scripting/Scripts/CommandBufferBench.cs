using VezodEngine;
using VezodEngine.Rendering;

namespace Bench
{
    // Records count commands into the buffer through the binding, then empties it.
    public static class CommandBufferCalls
    {
        public static void RecordFloats(CommandBuffer buffer, int count)
        {
            for (int i = 0; i < count; ++i)
                buffer.SetGlobalFloat(7, i);
            buffer.Clear();
        }

        public static void RecordMatrices(CommandBuffer buffer, int count)
        {
            Matrix4x4 matrix = new Matrix4x4();
            for (int i = 0; i < count; ++i)
                buffer.SetGlobalMatrix(7, matrix);
            buffer.Clear();
        }
    }
}
