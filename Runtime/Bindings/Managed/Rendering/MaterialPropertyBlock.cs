using System;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // Property values that override a material's for the renderers or draws it
    // is given to. m_Ptr is the engine's block; this object owns one reference
    // to it, given back by Dispose or when the object is collected.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class MaterialPropertyBlock : IDisposable
    {
        internal IntPtr m_Ptr;

        public MaterialPropertyBlock()
        {
            InitBlock();
        }

        ~MaterialPropertyBlock()
        {
            DestroyBlock();
        }

        public void Dispose()
        {
            DestroyBlock();
            GC.SuppressFinalize(this);
        }

        public void SetFloat(string name, float value) { SetFloat(Shader.PropertyToID(name), value); }
        public void SetVector(string name, Vector4 value) { SetVector(Shader.PropertyToID(name), value); }
        public void SetColor(string name, Color value) { SetColor(Shader.PropertyToID(name), value); }
        public void SetMatrix(string name, Matrix4x4 value) { SetMatrix(Shader.PropertyToID(name), value); }
        public void SetTexture(string name, Texture value) { SetTexture(Shader.PropertyToID(name), value); }
        public void AddFloat(string name, float value) { AddFloat(Shader.PropertyToID(name), value); }
        public void AddVector(string name, Vector4 value) { AddVector(Shader.PropertyToID(name), value); }
        public void AddColor(string name, Color value) { AddColor(Shader.PropertyToID(name), value); }
        public void AddMatrix(string name, Matrix4x4 value) { AddMatrix(Shader.PropertyToID(name), value); }
        public void AddTexture(string name, Texture value) { AddTexture(Shader.PropertyToID(name), value); }
        public float GetFloat(string name) { return GetFloat(Shader.PropertyToID(name)); }
        public Vector4 GetVector(int nameID) { Vector4 value; GetVector(nameID, out value); return value; }
        public Vector4 GetVector(string name) { return GetVector(Shader.PropertyToID(name)); }
        public Matrix4x4 GetMatrix(int nameID) { Matrix4x4 value; GetMatrix(nameID, out value); return value; }
        public Matrix4x4 GetMatrix(string name) { return GetMatrix(Shader.PropertyToID(name)); }
        public Texture GetTexture(string name) { return GetTexture(Shader.PropertyToID(name)); }
    }
}
