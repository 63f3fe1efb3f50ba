using System;
using VezodEngine;

namespace BindingProbes
{
    // A compute kernel run from a script and read back through a compute
    // buffer, the transfers' limits, and buffers released twice.
    public static partial class Calls
    {
        static string Values(uint[] values, int count)
        {
            string text = "";
            for (int i = 0; i < count; ++i)
                text += (i == 0 ? "" : ",") + values[i];
            return text;
        }

        // The fixture kernel writes i * 2 + _Add into element i of _Result.
        public static string ComputeDispatch(object target, object unused)
        {
            ComputeShader shader = (ComputeShader)target;
            int kernel = shader.FindKernel("CSMain");
            ComputeBuffer buffer = new ComputeBuffer(256, 4);
            shader.SetBuffer(kernel, "_Result", buffer);
            shader.SetInt("_Add", 1000);
            shader.Dispatch(kernel, 4, 1, 1);
            uint[] all = new uint[256];
            buffer.GetData(all);
            string text = kernel + " " + shader.FindKernel("Missing") + " " + buffer.count + " " + buffer.stride + " " + Values(all, 3) + " "
                + all[255];

            // An element size far beyond the array's: only the array's own 16 bytes
            // are written. The array allocated right after it keeps its length and
            // its zeroes (a write past the end lands on its header first).
            uint[] few = new uint[4];
            uint[] after = new uint[60];
            buffer.InternalGetData(few, 64);
            int length = after.Length;
            int touched = 0;
            if (length == 60)
                foreach (uint value in after)
                    if (value != 0)
                        ++touched;
            text += " | " + Values(few, 4) + " " + length + " " + touched;

            // Uploads are cut to whole elements of the buffer: 6 bytes move one element.
            buffer.InternalSetData(new byte[] { 7, 0, 0, 0, 9, 9 }, 1);
            buffer.GetData(few);
            text += " | " + Values(few, 2);
            // Arrays of references never meet raw bytes.
            buffer.InternalGetData(new string[4], 4);
            buffer.InternalSetData(new object[4], 4);
            buffer.Release();
            buffer.Release();
            try
            {
                text += " | " + buffer.count;
            }
            catch (NullReferenceException e)
            {
                text += " | " + e.Message;
            }
            return text;
        }

        // A buffer as a random-write target, then a null one; an indirect
        // draw without its argument buffer.
        public static string ComputeBufferRandomWriteTargets(object unused, object unused2)
        {
            string text = "";
            ComputeBuffer buffer = new ComputeBuffer(4, 16);
            Graphics.SetRandomWriteTarget(1, buffer);
            try
            {
                Graphics.SetRandomWriteTarget(2, (ComputeBuffer)null);
                text += "no exception";
            }
            catch (System.Exception e)
            {
                text += e.GetType().Name + ":" + e.Message;
            }
            Graphics.DrawProceduralIndirect(MeshTopology.Triangles, null, 0);
            buffer.Release();
            return text;
        }

        // The material the last ComputeBufferProperties made, for the test to read.
        public static Material bufferMaterial;

        public static string ComputeBufferProperties(object unused, object unused2)
        {
            Material material = new Material(kProbeShader);
            bufferMaterial = material;
            ComputeBuffer buffer = new ComputeBuffer(8, 16);
            Shader.SetGlobalBuffer("_GlobalData", buffer);
            material.SetBuffer("_LocalData", buffer);
            ComputeBuffer released = new ComputeBuffer(8, 16);
            released.Release();
            Shader.SetGlobalBuffer("_ReleasedData", released);
            buffer.Release();
            return "set";
        }
    }
}
