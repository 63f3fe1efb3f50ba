using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // A block of GPU memory of count elements of stride bytes. m_Ptr is the
    // engine's buffer, which this object owns: Release (or Dispose, or the
    // collector) frees it, and any later call raises.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class ComputeBuffer : IDisposable
    {
        internal IntPtr m_Ptr;

        public ComputeBuffer(int count, int stride) : this(count, stride, ComputeBufferType.Default)
        {
        }

        public ComputeBuffer(int count, int stride, ComputeBufferType type)
        {
            m_Ptr = IntPtr.Zero;
            InitBuffer(count, stride, type);
        }

        ~ComputeBuffer()
        {
            Dispose(false);
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        void Dispose(bool disposing)
        {
            DestroyBuffer();
        }

        public void Release()
        {
            Dispose();
        }

        public void SetData(Array data)
        {
            InternalSetData(data, ElementSize(data));
        }

        public void GetData(Array data)
        {
            InternalGetData(data, ElementSize(data));
        }

        static int ElementSize(Array data)
        {
            return data == null ? 0 : Marshal.SizeOf(data.GetType().GetElementType());
        }
    }

    public partial class ComputeShader
    {
        public void SetFloats(string name, params float[] values)
        {
            Internal_SetFloats(name, values);
        }

        public void SetInts(string name, params int[] values)
        {
            Internal_SetInts(name, values);
        }
    }
}
